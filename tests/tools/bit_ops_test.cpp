// Byte bit reversal against the table; block transposes and row mirrors against a pixel reference around 8-bit edges.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <vector>

#include "tests/tools/bitmap_fixtures.h"
#include "tools/bit_ops.h"
#include "tools/orientation_ops.h"

namespace {
using namespace cals_test;

// Checks the tool's bit-level helpers against slow but obvious references: byte reversal against
// the single-byte ReverseBits, transposing and mirroring against bitmaps built one pixel at a
// time. The two bitmap tests share one list of sizes and seed their random pages from the size, so
// a failure repeats exactly.
struct Size {
  int w, h;
};
constexpr Size kSizes[] = {{1, 1}, {8, 8}, {7, 9}, {9, 7}, {17, 3}, {64, 65}, {100, 37}, {129, 130}};

// Every byte value, at every start and length around the 8-byte steps.
TEST(BitOps, ReversingBytesMatchesTheTable) {
  // 151 is odd, so the first 256 entries take each byte value once; the 40 further bytes leave
  // room for shifted starts.
  std::vector<std::uint8_t> all(256 + 40);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i * 151 + 7);
  for (std::size_t start = 0; start < 9; ++start)
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{9},
                                    std::size_t{17}, all.size() - 9}) {
      // The reversal works in place, so each case needs a fresh copy, with the original kept for
      // comparison. Even the longest run, 287 bytes from start 8, leaves one byte behind it that
      // must stay unchanged.
      std::vector<std::uint8_t> bytes = all;
      cals_tool::ReverseBitsOfBytes(bytes.data() + start, count);
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        const bool inside = i >= start && i < start + count;
        ASSERT_EQ(bytes[i], inside ? cals_tool::ReverseBits(all[i]) : all[i]) << start << " " << count << " " << i;
      }
    }
}

TEST(BitOps, TransposeMatchesPixelReference) {
  for (const Size s : kSizes) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    const BitmapHandle src = RandomBitmap(s.w, s.h, static_cast<std::uint32_t>(s.w * 1000 + s.h));
    const BitmapHandle t = cals_tool::Transposed(src);
    ASSERT_EQ(t.Width, s.h);
    ASSERT_EQ(t.Height, s.w);
    BitmapHandle expect;
    expect.Allocate(s.h, s.w, 1);
    // Column and row swap places: in the 17x3 case pixel (16, 2) must land at (2, 16) of a 3x17
    // bitmap.
    for (int y = 0; y < s.h; ++y)
      for (int x = 0; x < s.w; ++x) SetPixel(expect, y, x, Pixel(src, x, y));
    EXPECT_EQ(FirstDifference(t, expect), -1);
  }
}

TEST(BitOps, MirrorMatchesPixelReferenceAndKeepsPaddingClear) {
  for (const Size s : kSizes) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    BitmapHandle b = RandomBitmap(s.w, s.h, static_cast<std::uint32_t>(s.h * 77 + s.w));
    BitmapHandle expect;
    expect.Allocate(s.w, s.h, 1);
    // Built before the call below, which overwrites b; at width 9, x = 0 goes to 8 and x = 4
    // stays.
    for (int y = 0; y < s.h; ++y)
      for (int x = 0; x < s.w; ++x) SetPixel(expect, s.w - 1 - x, y, Pixel(b, x, y));
    cals_tool::MirrorHorizontally(b);
    // FirstDifference stops at Width, so padding needs its own loop: x = 9 to 15 for width 9,
    // nothing for width 8.
    EXPECT_EQ(FirstDifference(b, expect), -1);
    // Writers copy whole bytes: the bits past the width must stay white.
    for (int y = 0; y < s.h; ++y)
      for (int x = s.w; x < (s.w + 7) / 8 * 8; ++x) ASSERT_FALSE(Pixel(b, x, y)) << "padding at " << x << "," << y;
  }
}

}  // namespace
