// Decode's contract beyond the pixels: clipping to outWidth, strides, what
// it reports about the EOFB and the bytes used, data after the image.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "faxcoder/g4/g4.h"
#include "images.h"

namespace g4::test {
namespace {

constexpr std::uint8_t kGuard = 0xA5;

std::vector<std::uint8_t> EncodeImage(const Image& img) {
  std::vector<std::uint8_t> s;
  Encode(img.pixels.data(), img.stride, img.width, img.height, img.width, img.height, false, s);
  return s;
}

class OutWidth : public ::testing::TestWithParam<std::tuple<Kind, std::uint32_t>> {};

// Each row gets exactly (outWidth + 7) / 8 bytes: the first outWidth pixels,
// then 0 bits; the rest of the stride is left alone. Noise rows are built
// run by run, the denser checkerboard rows by toggles.
TEST_P(OutWidth, ClipsRowsAndZeroesTheLastByte) {
  const auto [kind, outWidth] = GetParam();
  const Image img = MakeImage(kind, 70, 9);
  const auto coded = EncodeImage(img);
  const std::size_t stride = 12;
  std::vector<std::uint8_t> out(stride * img.height, kGuard);
  const DecodeResult r = Decode(coded.data(), coded.size(), img.width, img.height, out.data(), stride, outWidth);
  ASSERT_EQ(r.error, Error::None);
  const std::size_t rowBytes = (outWidth + 7) / 8;
  for (std::uint32_t y = 0; y < img.height; ++y) {
    for (std::uint32_t x = 0; x < rowBytes * 8; ++x) {
      const bool bit = (out[y * stride + x / 8] >> (7 - x % 8)) & 1;
      ASSERT_EQ(bit, x < outWidth && Pixel(img, x, y)) << "x=" << x << " y=" << y;
    }
    for (std::size_t i = rowBytes; i < stride; ++i) ASSERT_EQ(out[y * stride + i], kGuard) << "y=" << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, OutWidth,
                         ::testing::Combine(::testing::Values(Kind::Noise, Kind::Checker1),
                                            ::testing::Values(0u, 1u, 7u, 8u, 13u, 64u, 65u, 70u)),
                         [](const auto& info) {
                           return KindName(std::get<0>(info.param)) + "_" + std::to_string(std::get<1>(info.param));
                         });

TEST(Decode, ReportsEofbAndBytesUsed) {
  const Image img = MakeImage(Kind::Text, 100, 30);
  const auto coded = EncodeImage(img);
  std::vector<std::uint8_t> out(img.pixels.size());
  const DecodeResult r = Decode(coded.data(), coded.size(), img.width, img.height, out.data(), img.stride, img.width);
  EXPECT_EQ(r.error, Error::None);
  EXPECT_EQ(r.lines, img.height);
  EXPECT_TRUE(r.sawEofb);
  EXPECT_EQ(r.bytesUsed, coded.size());
}

TEST(Decode, AcceptsStreamWithoutEofb) {
  const Image img = MakeImage(Kind::Drift, 300, 20);
  auto coded = EncodeImage(img);
  const long long bits = BitsBeforeEofb(coded);
  coded.resize(static_cast<std::size_t>((bits + 7) / 8));
  std::vector<std::uint8_t> out(img.pixels.size());
  const DecodeResult r = Decode(coded.data(), coded.size(), img.width, img.height, out.data(), img.stride, img.width);
  EXPECT_EQ(r.error, Error::None);
  EXPECT_FALSE(r.sawEofb);
  EXPECT_EQ(r.bytesUsed, coded.size());
  EXPECT_TRUE(out == img.pixels);
}

// Data past the last requested line is not examined: fewer lines than coded,
// or garbage after a complete image, decode cleanly.
TEST(Decode, IgnoresDataAfterLastRequestedLine) {
  const Image img = MakeImage(Kind::Checker7, 50, 12);
  auto coded = EncodeImage(img);
  std::vector<std::uint8_t> out(img.pixels.size());
  DecodeResult r = Decode(coded.data(), coded.size(), img.width, 5, out.data(), img.stride, img.width);
  EXPECT_EQ(r.error, Error::None);
  EXPECT_EQ(r.lines, 5u);
  EXPECT_FALSE(r.sawEofb);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 5 * img.stride, img.pixels.begin()));

  const long long bits = BitsBeforeEofb(coded);
  coded.resize(static_cast<std::size_t>((bits + 7) / 8));
  coded.insert(coded.end(), {0x00, 0x00, 0x01, 0xFF});
  r = Decode(coded.data(), coded.size(), img.width, img.height, out.data(), img.stride, img.width);
  EXPECT_EQ(r.error, Error::None);
  EXPECT_EQ(r.lines, img.height);
  EXPECT_TRUE(out == img.pixels);
}

// bytesUsed points at whatever follows a stream: two images back to back.
TEST(Decode, BytesUsedFindsTheNextStream) {
  const Image a = MakeImage(Kind::Noise, 33, 7);
  const Image b = MakeImage(Kind::Stripes, 33, 5);
  auto coded = EncodeImage(a);
  const auto second = EncodeImage(b);
  coded.insert(coded.end(), second.begin(), second.end());
  std::vector<std::uint8_t> out(a.pixels.size());
  DecodeResult r = Decode(coded.data(), coded.size(), a.width, a.height, out.data(), a.stride, a.width);
  ASSERT_EQ(r.error, Error::None);
  ASSERT_TRUE(r.sawEofb);
  const std::size_t used = r.bytesUsed;
  out.assign(b.pixels.size(), 0);
  r = Decode(coded.data() + used, coded.size() - used, b.width, b.height, out.data(), b.stride, b.width);
  EXPECT_EQ(r.error, Error::None);
  EXPECT_TRUE(out == b.pixels);
}

TEST(Decode, ZeroLinesOnlyLooksForEofb) {
  std::vector<std::uint8_t> coded;
  Encode(nullptr, 0, 0, 0, 40, 0, false, coded);
  const DecodeResult r = Decode(coded.data(), coded.size(), 40, 0, nullptr, 0, 40);
  EXPECT_EQ(r.error, Error::None);
  EXPECT_EQ(r.lines, 0u);
  EXPECT_TRUE(r.sawEofb);
  EXPECT_EQ(r.bytesUsed, coded.size());
}

}  // namespace
}  // namespace g4::test
