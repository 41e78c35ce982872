// The tiled operations on one thread and on many give the same bytes, pixels and status.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "faxcoder/fax_ops.h"
#include "tests/support/fax_fixtures.h"

namespace {
using namespace fax_test;
using namespace Orbimatix::Kernel::FaxCoder;

constexpr unsigned kThreadCounts[] = {1, 3, 16};

struct Saved {
  Status result;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint32_t> sizes, offsets;
  ByteArray negative;
};

Saved Save(const BitmapHandle& page, unsigned threads) {
  const std::uint32_t count = static_cast<std::uint32_t>(((page.Width + 511) / 512) * ((page.Height + 511) / 512));
  Saved s;
  s.sizes.assign(count, 0);
  s.offsets.assign(count, 0);
  s.negative.assign(count, 0);
  MemoryIo m;
  FAXTILEINFO tiles{0, 512, 512, s.offsets.data(), s.sizes.data()};
  s.result = SaveTiledFax(m.io, &m.stream, page, tiles, &s.negative, 6, {}, threads, nullptr);
  s.bytes = m.stream.Bytes();
  return s;
}

TEST(TiledThreads, SaveAndLoadAlikeOnAnyThreadCount) {
  // 5 x 4 tiles; some come out shorter inverted.
  BitmapHandle page = MakePage(2300, 1900, 5);
  for (std::int32_t y = 600; y < 1100; ++y)
    for (std::size_t i = 0; i < 100; ++i) page.Row(y)[i] = static_cast<std::uint8_t>(~page.Row(y)[i]);

  const Saved reference = Save(page, 1);
  ASSERT_EQ(reference.result, 1);
  for (unsigned threads : kThreadCounts) {
    SCOPED_TRACE(threads);
    const Saved s = Save(page, threads);
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(s.bytes, reference.bytes);
    EXPECT_EQ(s.sizes, reference.sizes);
    EXPECT_EQ(s.offsets, reference.offsets);
    EXPECT_EQ(s.negative, reference.negative);
  }

  // Spoil tiles 4 and 9 (no valid code) and send tile 13 past the end: the
  // first of them decides, and every other tile is decoded.
  std::vector<std::uint8_t> bytes = reference.bytes;
  for (std::uint32_t t : {4u, 9u})
    for (std::uint32_t k = 0; k < reference.sizes[t]; ++k) bytes[reference.offsets[t] + k] = 0x02;
  std::vector<std::uint32_t> offsets = reference.offsets;
  offsets[13] = static_cast<std::uint32_t>(bytes.size());
  const LOADINFO info = LoadInfo(page.Width, page.Height, 0);

  BitmapHandle first;
  for (unsigned threads : kThreadCounts) {
    SCOPED_TRACE(threads);
    MemoryIo m(bytes);
    FAXTILEINFO tiles{static_cast<std::uint32_t>(offsets.size()), 512, 512, offsets.data(),
                      const_cast<std::uint32_t*>(reference.sizes.data())};
    BitmapHandle loaded;
    EXPECT_EQ(LoadTiledFax(m.io, &m.stream, info, tiles, &reference.negative, loaded, {}, threads), -402);
    if (!first.HasPixels()) {
      first = std::move(loaded);
      continue;
    }
    EXPECT_EQ(FirstDifferentRow(loaded, first), -1);
  }
  // The tiles that were not spoiled match the page (tile 0 here).
  for (std::int32_t y = 0; y < 512; ++y) ASSERT_EQ(std::memcmp(first.Row(y), page.Row(y), 64), 0) << "row " << y;
}

// The host's callback runs on the calling thread; when it throws, the
// helper threads are stopped and joined and the exception reaches the
// caller (the test would hang or crash otherwise).
TEST(TiledThreads, ACallbackThatThrowsReachesTheCaller) {
  BitmapHandle page = MakePage(2048, 2048);
  FILEREADCALLBACK refuse = [](Object*, std::int32_t, std::int32_t) { throw std::runtime_error("stop"); };
  const ProgressHook hook{&refuse, nullptr};
  std::vector<std::uint32_t> sizes(16), offsets(16);
  FAXTILEINFO tiles{16, 512, 512, offsets.data(), sizes.data()};
  MemoryIo spoiled, out;
  EXPECT_THROW(SaveTiledFax(spoiled.io, &spoiled.stream, page, tiles, nullptr, 0, hook, 8, nullptr),
               std::runtime_error);
  ASSERT_EQ(SaveTiledFax(out.io, &out.stream, page, tiles, nullptr, 0, {}, 8, nullptr), 1);

  MemoryIo in(out.stream.Bytes());
  BitmapHandle loaded;
  EXPECT_THROW(LoadTiledFax(in.io, &in.stream, LoadInfo(2048, 2048, 0), tiles, nullptr, loaded, hook, 8),
               std::runtime_error);
}

}  // namespace
