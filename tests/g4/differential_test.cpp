// Our coder against libtiff's Group 4 coder: the same bytes out of the
// encoders (up to the EOFB), the same pixels out of both decoders.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <tuple>

#include "faxcoder/g4/g4.h"
#include "faxcoder/g4/testing/tiff_g4.h"
#include "images.h"

namespace g4::test {
namespace {

// Codes `img` both ways and checks each coder against the other.
void CheckAgainstLibtiff(const Image& img) {
  const auto tiff = testing::TiffWriteG4(img.pixels.data(), img.width, img.height);
  const auto theirs = testing::TiffRawStrip(tiff);
  std::vector<std::uint8_t> ours;
  Encode(img.pixels.data(), img.stride, img.width, img.height, img.width, img.height, false, ours);

  const long long bits = BitsBeforeEofb(ours);
  ASSERT_GE(bits, 0) << "our stream lacks its EOFB";
  EXPECT_EQ(BitsBeforeEofb(theirs), bits);
  EXPECT_TRUE(SameBits(ours, theirs, bits)) << "coded bits differ from libtiff's";

  // Our decoder on libtiff's data.
  std::vector<std::uint8_t> pixels(img.pixels.size(), 0xA5);
  const DecodeResult r = Decode(theirs.data(), theirs.size(), img.width, img.height, pixels.data(), img.stride,
                                img.width);
  EXPECT_EQ(r.error, Error::None);
  EXPECT_EQ(r.lines, img.height);
  EXPECT_TRUE(pixels == img.pixels) << "our decoding of libtiff's data differs";

  // libtiff's decoder on our data.
  std::vector<std::uint8_t> back;
  ASSERT_TRUE(testing::TiffReadG4(testing::TiffWrapG4(ours, img.width, img.height), back));
  EXPECT_TRUE(back == img.pixels) << "libtiff's decoding of our data differs";
}

struct Size {
  std::uint32_t width;
  std::uint32_t height;
};

// Widths around byte and word edges, a fax line, the 2560 make-up limit and
// beyond; fewer lines as lines get wider.
const Size kSizes[] = {{1, 50},   {7, 40},   {8, 33},   {9, 31},     {63, 20},   {64, 20},  {65, 20},
                       {511, 17}, {512, 16}, {513, 15}, {1728, 24},  {2625, 9},  {9999, 7}};

const Kind kKinds[] = {Kind::White,    Kind::Black,    Kind::SparseNoise, Kind::Noise,
                       Kind::HalfNoise, Kind::Stripes, Kind::Checker1,    Kind::Checker7,
                       Kind::Text,      Kind::Drift,   Kind::LongRuns};

class Differential : public ::testing::TestWithParam<std::tuple<Size, Kind>> {};

TEST_P(Differential, SameAsLibtiff) {
  const auto [size, kind] = GetParam();
  CheckAgainstLibtiff(MakeImage(kind, size.width, size.height));
}

INSTANTIATE_TEST_SUITE_P(SizesByKinds, Differential, ::testing::Combine(::testing::ValuesIn(kSizes),
                                                                        ::testing::ValuesIn(kKinds)),
                         [](const auto& info) {
                           const Size s = std::get<0>(info.param);
                           return KindName(std::get<1>(info.param)) + "_" + std::to_string(s.width) + "x" +
                                  std::to_string(s.height);
                         });

class Samples : public ::testing::TestWithParam<const char*> {};

TEST_P(Samples, SameAsLibtiff) { CheckAgainstLibtiff(testing::ReadPbm(SamplePath(GetParam()))); }

INSTANTIATE_TEST_SUITE_P(Pages, Samples,
                         ::testing::Values("text200.pbm.gz", "text300.pbm.gz", "drawing400.pbm.gz"),
                         [](const auto& info) {
                           std::string n = info.param;
                           return n.substr(0, n.find('.'));
                         });

}  // namespace
}  // namespace g4::test
