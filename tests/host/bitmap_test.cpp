// BitmapHandle rows and the host-wide pixel-memory limit.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "host/bitmap.h"
#include "host/pixel_storage.h"
#include "tests/support/page_advice.h"

namespace {
using namespace Orbimatix::Kernel;

class LimitScope {
 public:
  explicit LimitScope(std::uint64_t bytes) : saved_(pixel_memory::Limit()) { pixel_memory::SetLimit(bytes); }
  ~LimitScope() { pixel_memory::SetLimit(saved_); }

 private:
  std::uint64_t saved_;
};

TEST(Bitmap, RowsArePaddedToWords) {
  EXPECT_EQ(BitmapHandle::RowBytes(1, 1), 4u);
  EXPECT_EQ(BitmapHandle::RowBytes(32, 1), 4u);
  EXPECT_EQ(BitmapHandle::RowBytes(33, 1), 8u);
  EXPECT_EQ(BitmapHandle::RowBytes(3, 24), 12u);
  EXPECT_EQ(BitmapHandle::RowBytes(0, 1), 0u);
  BitmapHandle b;
  ASSERT_EQ(b.Allocate(33, 10), 1);
  EXPECT_EQ(b.Stride(), 8u);
  EXPECT_EQ(b.SizeBytes(), 80u);
  EXPECT_TRUE(b.HasPixels());
  for (std::size_t i = 0; i < b.SizeBytes(); ++i) ASSERT_EQ(b.Pixels()[i], 0) << "white";
  b.Width = 34;
  EXPECT_FALSE(b.HasPixels()) << "storage no longer matches the stated size";
}

TEST(Bitmap, GeometryRefusals) {
  BitmapHandle b;
  EXPECT_EQ(b.Allocate(0, 10), status::kBadBitmapGeometry);
  EXPECT_EQ(b.Allocate(10, -1), status::kBadBitmapGeometry);
  EXPECT_EQ(b.Allocate(10, 10, 3), status::kBadBitmapGeometry);
  EXPECT_FALSE(b.HasPixels());
}

TEST(Bitmap, MemoryLimitRefusesWithoutCrashing) {
  LimitScope limit(1 << 20);
  const std::uint64_t before = pixel_memory::InUse();
  BitmapHandle a, b;
  ASSERT_EQ(a.Allocate(4096, 1024), 1);  // 512 KiB
  EXPECT_EQ(pixel_memory::InUse() - before, 512u * 1024);
  EXPECT_EQ(b.Allocate(4096, 1100), status::kPixelMemoryLimit) << "would pass 1 MiB together";
  EXPECT_EQ(b.Allocate(99999, 99999), status::kPixelMemoryLimit);
  EXPECT_EQ(b.Allocate(0x7fffffff, 0x7fffffff, 32), status::kPixelMemoryLimit) << "no overflow in the size";
  a.Release();
  EXPECT_EQ(pixel_memory::InUse(), before);
  EXPECT_EQ(b.Allocate(4096, 1100), 1) << "free again";
  BitmapHandle moved(std::move(b));
  EXPECT_TRUE(moved.HasPixels());
  EXPECT_FALSE(b.HasPixels());
}

// Room after the rows for a loader that fills them from longer data: zeroed
// with the pixels, writable to its last byte (small and mapped storage),
// counted in the budget with them, and moved and released with them.
TEST(Bitmap, WorkRoomAfterTheRowsIsZeroedWritableAndCounted) {
  LimitScope limit(4 << 20);
  const std::uint64_t before = pixel_memory::InUse();
  for (const std::int32_t width : {64, 16383}) {  // 800 bytes of rows on the heap; 2 MB mapped
    SCOPED_TRACE(width);
    BitmapHandle b;
    ASSERT_EQ(b.Allocate(width, 100 + (width > 64 ? 931 : 0), 1, 4099), 1);
    EXPECT_EQ(b.SizeBytes(), b.Stride() * static_cast<std::size_t>(b.Height)) << "the rows alone";
    EXPECT_EQ(b.WorkBytes(), 4099u);
    EXPECT_EQ(pixel_memory::InUse() - before, b.SizeBytes() + 4099);
    std::uint8_t* const end = b.Pixels() + b.SizeBytes() + b.WorkBytes();
    EXPECT_TRUE(std::all_of(b.Pixels(), end, [](std::uint8_t byte) { return byte == 0; }));
    std::fill(b.Pixels(), end, std::uint8_t{0xA5});
    BitmapHandle moved(std::move(b));
    EXPECT_EQ(moved.WorkBytes(), 4099u);
    EXPECT_EQ(b.WorkBytes(), 0u);
    moved.Release();
    EXPECT_EQ(moved.WorkBytes(), 0u);
    EXPECT_EQ(pixel_memory::InUse(), before);
  }
  BitmapHandle b;
  ASSERT_EQ(b.Allocate(64, 100), 1);
  EXPECT_EQ(b.WorkBytes(), 0u);
  EXPECT_EQ(b.Allocate(8192, 4096, 1, 1), status::kPixelMemoryLimit) << "4 MiB of rows and one byte more";
  EXPECT_EQ(b.Allocate(64, 100, 1, SIZE_MAX), status::kPixelMemoryLimit) << "no overflow in the size";
  EXPECT_TRUE(b.HasPixels()) << "unchanged when refused";
  EXPECT_EQ(pixel_memory::InUse() - before, 800u);
}

// A block above the heap's share is mapped apart: it must read white to its
// last byte, take writes everywhere, keep them across PrefaultRows (also for
// ranges that run past the image) and be released by a move and by Release.
TEST(Bitmap, LargeStorageIsZeroedWritableAndKeptByPrefault) {
  BitmapHandle b;
  ASSERT_EQ(b.Allocate(16383, 1031), 1);  // 2048 bytes x 1031 rows: past 2 MiB, not a whole number of 2 MiB pages
  ASSERT_GE(b.SizeBytes(), std::size_t{2} << 20);
  for (std::size_t i = 0; i < b.SizeBytes(); ++i) ASSERT_EQ(b.Pixels()[i], 0) << "byte " << i;
  for (std::int32_t y = 0; y < b.Height; y += 97) std::fill(b.Row(y), b.Row(y) + b.Stride(), std::uint8_t(y | 1));
  b.PrefaultRows(0, b.Height);
  b.PrefaultRows(1000, 500);  // runs past the last row
  b.PrefaultRows(-5, 3);      // wholly outside: ignored
  b.PrefaultRows(5, 0);
  for (std::int32_t y = 0; y < b.Height; ++y) {
    const std::uint8_t want = y % 97 == 0 ? std::uint8_t(y | 1) : 0;
    for (std::size_t i = 0; i < b.Stride(); ++i) ASSERT_EQ(b.Row(y)[i], want) << "row " << y << " byte " << i;
  }
  const std::uint64_t held = pixel_memory::InUse();
  BitmapHandle other;
  ASSERT_EQ(other.Allocate(20000, 2000), 1);  // 5 MB
  other = std::move(b);
  EXPECT_EQ(pixel_memory::InUse(), held) << "the 5 MB bitmap was released by the move";
  EXPECT_EQ(other.Row(97)[0], 97u | 1u);
  other.Release();
  EXPECT_EQ(pixel_memory::InUse(), held - 2048u * 1031u);
}

}  // namespace

namespace {

// A bitmap's storage is zeroed whatever the storage it was given held
// before: bitmaps released and allocated again, of the same size and of
// sizes that share a mapped length or not, small and mapped.
TEST(Bitmap, StorageAllocatedAfterAReleaseIsZeroed) {
  using Orbimatix::Kernel::BitmapHandle;
  // Widths at 1 bit per pixel, 1000 rows: 64 KB (heap), 1 MB and 1.9 MB
  // (one 2 MiB mapping), 3 MB, 9.6 MB.
  const std::int32_t widths[] = {512, 8192, 15200, 24000, 76800, 8192, 15200, 8192};
  for (int round = 0; round < 2; ++round)
    for (const std::int32_t width : widths) {
      SCOPED_TRACE(width);
      BitmapHandle b;
      ASSERT_EQ(b.Allocate(width, 1000), 1);
      const std::uint8_t* first = b.Row(0);
      const std::uint8_t* end = first + b.SizeBytes();
      EXPECT_TRUE(std::all_of(first, end, [](std::uint8_t byte) { return byte == 0; }));
      std::fill(b.Row(0), b.Row(0) + b.SizeBytes(), std::uint8_t{0xA5});
    }
}

}  // namespace

namespace {

using page_advice::AskedHuge;
using page_advice::MappingFlags;

// Bitmaps on either side of the mapping threshold read white, take writes to
// their last byte, and stay in small pages until a loader prefers huge ones
// for them: one thread's fill of a cold huge page costs more than its small
// pages' faults. Heap blocks are never advised. The cases run on a thread of
// their own, whose kept block (all mapped lengths differ) none of them reuses.
TEST(Bitmap, LargeStorageTakesHugePagesOnlyWhenPreferred) {
  using Orbimatix::Kernel::BitmapHandle;
  using Orbimatix::Kernel::pixel_storage::kMappedFrom;
  struct Case {
    std::int32_t rows;  // of 1024 bytes (8192 pixels)
    bool mapped;
  };
  const Case cases[] = {
      {static_cast<std::int32_t>(kMappedFrom / 1024) - 1, false},
      {static_cast<std::int32_t>(kMappedFrom / 1024), true},
      {static_cast<std::int32_t>(kMappedFrom / 1024) + 1, true},
      {15000, true},  // past the kept-block limit: a fresh mapping each time
  };
  std::thread([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.rows);
      BitmapHandle b;
      ASSERT_EQ(b.Allocate(8192, c.rows), 1);
      ASSERT_EQ(b.Stride(), 1024u);
      ASSERT_EQ(b.SizeBytes() >= kMappedFrom, c.mapped);
      std::uint8_t* last = b.Row(c.rows - 1) + b.Stride() - 1;
      EXPECT_FALSE(AskedHuge(last)) << MappingFlags(last);
      b.PreferHugePages();
      EXPECT_EQ(AskedHuge(b.Pixels()), c.mapped) << MappingFlags(b.Pixels());
      EXPECT_EQ(AskedHuge(last), c.mapped) << MappingFlags(last);
      EXPECT_TRUE(std::all_of(b.Row(0), last + 1, [](std::uint8_t byte) { return byte == 0; }));
      *last = 0x5A;
      EXPECT_EQ(*last, 0x5A);
    }
  }).join();
}

}  // namespace

namespace {

using page_advice::ResidentPages;

// Storage from kPresentFrom below the mapping threshold is present as
// allocated, whatever the heap held there before (a block grown ahead and
// freed again, as a batch worker's is); mapped storage is absent until
// written. The pixels read white either way. On a thread of its own, whose
// kept block none reuses.
TEST(Bitmap, StorageBelowTheMappingThresholdComesPresent) {
  using Orbimatix::Kernel::BitmapHandle;
  using Orbimatix::Kernel::pixel_storage::kMappedFrom;
  using Orbimatix::Kernel::pixel_storage::kPresentFrom;
  std::thread([] {
    std::free(std::malloc(4 << 20));  // the heap's top grown, untouched, and free again
    for (const std::int32_t rows : {static_cast<std::int32_t>(kPresentFrom / 1024), 1069,
                                    static_cast<std::int32_t>(kMappedFrom / 1024) - 1,
                                    static_cast<std::int32_t>(kMappedFrom / 1024)}) {
      SCOPED_TRACE(rows);
      BitmapHandle b;
      ASSERT_EQ(b.Allocate(8192, rows), 1);
      const std::uint8_t* end = b.Pixels() + b.SizeBytes();
      const std::size_t pages = (b.SizeBytes() + 4095) / 4096;
      if (b.SizeBytes() < kMappedFrom)
        EXPECT_GE(ResidentPages(b.Pixels(), end), pages);
      else
        EXPECT_EQ(ResidentPages(b.Pixels(), end), 0u);
      EXPECT_TRUE(std::all_of(static_cast<const std::uint8_t*>(b.Pixels()), end, [](std::uint8_t byte) { return byte == 0; }));
    }
  }).join();
}

}  // namespace
