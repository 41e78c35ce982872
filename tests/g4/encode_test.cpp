// Encode's contract beyond the code words: white padding of an edge tile,
// inversion of the source only, appending to the output, EOFB and padding.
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
