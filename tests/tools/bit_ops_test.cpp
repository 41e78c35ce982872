// Block transposes and row mirrors against a pixel-by-pixel reference, at sizes around the 8-pixel block edges.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "tests/tools/bitmap_fixtures.h"
#include "tools/orientation_ops.h"

namespace {
using namespace cals_test;

struct Size {
  int w, h;
};
constexpr Size kSizes[] = {{1, 1}, {8, 8}, {7, 9}, {9, 7}, {17, 3}, {64, 65}, {100, 37}, {129, 130}};

TEST(BitOps, TransposeMatchesPixelReference) {
  for (const Size s : kSizes) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    const BitmapHandle src = RandomBitmap(s.w, s.h, static_cast<std::uint32_t>(s.w * 1000 + s.h));
    const BitmapHandle t = cals_tool::Transposed(src);
    ASSERT_EQ(t.Width, s.h);
    ASSERT_EQ(t.Height, s.w);
    BitmapHandle expect;
    expect.Allocate(s.h, s.w, 1);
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
    for (int y = 0; y < s.h; ++y)
      for (int x = 0; x < s.w; ++x) SetPixel(expect, s.w - 1 - x, y, Pixel(b, x, y));
    cals_tool::MirrorHorizontally(b);
    EXPECT_EQ(FirstDifference(b, expect), -1);
    // Writers copy whole bytes: the bits past the width must stay white.
    for (int y = 0; y < s.h; ++y)
      for (int x = s.w; x < (s.w + 7) / 8 * 8; ++x) ASSERT_FALSE(Pixel(b, x, y)) << "padding at " << x << "," << y;
  }
}

}  // namespace
