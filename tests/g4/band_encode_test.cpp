// Bands coded apart and joined: Encode's bytes for every split, bit offset and kind of page.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <vector>

#include "faxcoder/g4/g4.h"
#include "images.h"

namespace g4::test {
namespace {

struct BandCase {
  const char* name;
  Kind kind;
  std::uint32_t width, height;
  bool invert;
  std::vector<std::uint32_t> splits;  // band ends, the last the height
};

std::vector<std::uint8_t> Joined(const Image& img, const BandCase& c, std::bitset<8>* endOffsets) {
  std::vector<std::uint8_t> out{0xA5};  // joined after bytes already there
  BandJoiner join(out);
  std::uint32_t y0 = 0;
  std::uint64_t total = 0;
  std::vector<std::uint8_t> band;
  for (const std::uint32_t y1 : c.splits) {
    const std::uint64_t bits = EncodeBand(img.pixels.data(), img.stride, img.width, img.height, y0, y1, c.invert, band);
    join.Append(band.data(), bits);
    total += bits;
    endOffsets->set(total % 8);
    y0 = y1;
  }
  join.End();
  return out;
}

TEST(BandEncode, JoinedBandsAreTheOneBandCoding) {
  std::vector<std::uint32_t> everyLine(40);
  for (std::uint32_t y = 0; y < 40; ++y) everyLine[y] = y + 1;
  const std::vector<BandCase> cases = {
      {"noise, every line a band", Kind::Noise, 77, 40, false, everyLine},
      {"noise, odd splits", Kind::HalfNoise, 301, 97, false, {1, 8, 33, 34, 71, 97}},
      {"sparse noise, odd width", Kind::SparseNoise, 13, 65, true, {3, 17, 18, 51, 65}},
      {"text, empty bands between", Kind::Text, 250, 60, false, {0, 11, 11, 45, 60, 60}},
      {"drift", Kind::Drift, 999, 50, true, {7, 25, 49, 50}},
      {"long runs", Kind::LongRuns, 9000, 9, false, {2, 3, 9}},
      {"all white", Kind::White, 1001, 30, false, {5, 6, 29, 30}},
      {"all black, one pixel wide", Kind::Black, 1, 12, true, {1, 5, 12}},
      {"all white inverted", Kind::White, 64, 20, true, {9, 20}},
      {"one line", Kind::Checker1, 63, 1, false, {1}},
      {"one line after an empty band", Kind::Stripes, 40, 1, false, {0, 1}},
  };
  std::bitset<8> offsets;
  for (const BandCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Image img = MakeImage(c.kind, c.width, c.height);
    std::vector<std::uint8_t> whole{0xA5};
    Encode(img.pixels.data(), img.stride, img.width, img.height, img.width, img.height, c.invert, whole);
    EXPECT_EQ(Joined(img, c, &offsets), whole);
  }
  // Bands that end at every bit of a byte were joined.
  EXPECT_TRUE(offsets.all()) << offsets;
}

// The rows EncodeBand reads above a band are the line above it only: a band
// coded from a copy holding only that line and its own lines is the same.
TEST(BandEncode, ReadsOnlyItsLinesAndTheOneAbove) {
  const Image img = MakeImage(Kind::Text, 130, 50);
  Image part = Blank(130, 50);
  std::copy(img.pixels.begin() + 19 * img.stride, img.pixels.begin() + 35 * img.stride,
            part.pixels.begin() + 19 * part.stride);
  std::vector<std::uint8_t> fromWhole, fromPart;
  const std::uint64_t bits = EncodeBand(img.pixels.data(), img.stride, 130, 50, 20, 35, false, fromWhole);
  EXPECT_EQ(EncodeBand(part.pixels.data(), part.stride, 130, 50, 20, 35, false, fromPart), bits);
  EXPECT_EQ(fromPart, fromWhole);
}

}  // namespace
}  // namespace g4::test
