// BitmapHandle rows and the host-wide pixel-memory limit.
#include <gtest/gtest.h>

#include "host/bitmap.h"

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

}  // namespace
