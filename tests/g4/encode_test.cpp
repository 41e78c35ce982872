// Encode's contract beyond the code words: white padding of an edge tile,
// inversion of the source only, appending to the output, EOFB and padding.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "faxcoder/g4/g4.h"
#include "images.h"

namespace g4::test {
namespace {

Image DecodeImage(const std::vector<std::uint8_t>& coded, std::uint32_t width, std::uint32_t height) {
  Image img = Blank(width, height);
  const DecodeResult r = Decode(coded.data(), coded.size(), width, height, img.pixels.data(), img.stride, width);
  EXPECT_EQ(r.error, Error::None);
  return img;
}

struct Tile {
  std::uint32_t srcWidth, srcHeight, width, height;
  bool invert;
};

class EdgeTile : public ::testing::TestWithParam<Tile> {};

// Pixels inside the source come from it (inverted if asked), the rest are
// white; source bits past srcWidth are junk that must be ignored.
TEST_P(EdgeTile, PadsWithWhiteAndInvertsOnlyTheSource) {
  const Tile t = GetParam();
  Image src = MakeImage(Kind::Noise, t.srcWidth, t.srcHeight);
  const std::size_t stride = src.stride + 3;
  std::vector<std::uint8_t> rows(stride * t.srcHeight, 0xFF);  // junk past each row's pixels
  for (std::uint32_t y = 0; y < t.srcHeight; ++y) {
    std::copy_n(src.pixels.begin() + y * src.stride, src.stride, rows.begin() + y * stride);
    if (t.srcWidth % 8) rows[y * stride + src.stride - 1] |= static_cast<std::uint8_t>(0xFF >> (t.srcWidth % 8));
  }
  std::vector<std::uint8_t> coded;
  Encode(rows.data(), stride, t.srcWidth, t.srcHeight, t.width, t.height, t.invert, coded);
  const Image got = DecodeImage(coded, t.width, t.height);
  for (std::uint32_t y = 0; y < t.height; ++y)
    for (std::uint32_t x = 0; x < t.width; ++x) {
      const bool inside = x < t.srcWidth && y < t.srcHeight;
      const bool want = inside && (Pixel(src, x, y) != t.invert);
      ASSERT_EQ(Pixel(got, x, y), want) << "x=" << x << " y=" << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Tiles, EdgeTile,
                         ::testing::Values(Tile{100, 40, 100, 40, true},    // whole tile, inverted
                                           Tile{37, 21, 64, 32, false},     // right and bottom padding
                                           Tile{37, 21, 64, 32, true},      // padding stays white
                                           Tile{64, 10, 200, 10, true},     // source ends on a word
                                           Tile{130, 30, 70, 20, false},    // source larger than the tile
                                           Tile{5, 3, 9, 8, true}));

TEST(Encode, AppendsToOutput) {
  const Image img = MakeImage(Kind::Text, 90, 25);
  std::vector<std::uint8_t> alone;
  Encode(img.pixels.data(), img.stride, img.width, img.height, img.width, img.height, false, alone);
  const std::vector<std::uint8_t> prefix{1, 2, 3, 4, 5};
  std::vector<std::uint8_t> out = prefix;
  Encode(img.pixels.data(), img.stride, img.width, img.height, img.width, img.height, false, out);
  ASSERT_EQ(out.size(), prefix.size() + alone.size());
  EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), out.begin()));
  EXPECT_TRUE(std::equal(alone.begin(), alone.end(), out.begin() + 5));
}

// Lines that repeat the line above but for one pixel, first, last or on a
// byte edge, and lines that repeat it exactly: each pixel counts, and the
// junk past the source width, different on every line, does not.
TEST(Encode, LinesThatAlmostRepeat) {
  for (std::uint32_t width : {37u, 64u, 70u}) {
    SCOPED_TRACE("width " + std::to_string(width));
    Image img = MakeImage(Kind::Stripes, width, 1);
    const std::uint32_t changed[] = {0, 7, 8, width - 2, width - 1};
    const std::size_t stride = img.stride + 2;
    std::vector<std::uint8_t> rows;
    // Lines: the stripes, then twice the stripes with changed[0] flipped,
    // the stripes again, and so on.
    Image want = Blank(width, 3 * std::size(changed) + 1);
    for (std::uint32_t y = 0; y < want.height; ++y) {
      for (std::uint32_t x = 0; x < width; ++x) SetPixel(want, x, y, Pixel(img, x, 0));
      if (y % 3 != 0) SetPixel(want, changed[y / 3], y, !Pixel(img, changed[y / 3], 0));
      rows.insert(rows.end(), want.pixels.begin() + y * want.stride, want.pixels.begin() + (y + 1) * want.stride);
      rows.push_back(static_cast<std::uint8_t>(y * 37));
      rows.push_back(static_cast<std::uint8_t>(y * 91));
      if (width % 8) rows[y * stride + img.stride - 1] |= static_cast<std::uint8_t>((y * 13) & (0xFF >> (width % 8)));
    }
    std::vector<std::uint8_t> coded;
    Encode(rows.data(), stride, width, want.height, width, want.height, false, coded);
    EXPECT_TRUE(DecodeImage(coded, width, want.height).pixels == want.pixels);
  }
}

// The stream ends with EOFB and then only the zero bits up to a byte.
TEST(Encode, EndsWithEofbPaddedToByte) {
  for (std::uint32_t width : {1u, 13u, 200u}) {
    const Image img = MakeImage(Kind::Drift, width, 11);
    std::vector<std::uint8_t> coded;
    Encode(img.pixels.data(), img.stride, img.width, img.height, img.width, img.height, false, coded);
    const long long bits = BitsBeforeEofb(coded);
    ASSERT_GE(bits, 0);
    EXPECT_EQ(coded.size(), static_cast<std::size_t>((bits + 24 + 7) / 8)) << "width " << width;
  }
}

}  // namespace
}  // namespace g4::test
