// The line progress of Decode and Encode: counts at every band and at the
// end, growing, the last one the lines coded, also when decoding stops at a
// fault.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <vector>

#include "faxcoder/g4/g4.h"
#include "images.h"

namespace g4::test {
namespace {

struct Counts {
  std::vector<std::uint32_t> seen;
  LineProgress For(std::uint32_t band) {
    return {[](void* self, std::uint32_t done) { static_cast<Counts*>(self)->seen.push_back(done); }, this, band};
  }
};

// Every multiple of `band` below `last`, then `last`.
std::vector<std::uint32_t> Expected(std::uint32_t band, std::uint32_t last) {
  std::vector<std::uint32_t> v;
  for (std::uint32_t n = band; band > 0 && n < last; n += band) v.push_back(n);
  v.push_back(last);
  return v;
}

struct Case {
  Kind kind;  // Stripes repeats the line above on every line, Text seldom
  std::uint32_t height, band;
};

const Case kCases[] = {
    {Kind::Text, 10, 3},     // a last band shorter than the others
    {Kind::Text, 10, 5},     // a band that ends the image, told once
    {Kind::Stripes, 10, 4},  // lines taken whole as repeats count too
    {Kind::Text, 10, 1},
    {Kind::Text, 10, 0},     // only the end
    {Kind::Text, 10, 100},   // a band longer than the image
    {Kind::Text, 0, 4},      // no lines: the end alone, at 0
};

TEST(Progress, EncodeAndDecodeCountBands) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(KindName(c.kind) + " height " + std::to_string(c.height) + " band " + std::to_string(c.band));
    const Image img = MakeImage(c.kind, 90, c.height);
    Counts enc;
    std::vector<std::uint8_t> coded;
    Encode(img.pixels.data(), img.stride, img.width, img.height, img.width, img.height, false, coded,
           enc.For(c.band));
    EXPECT_EQ(enc.seen, Expected(c.band, c.height));

    Counts dec;
    std::vector<std::uint8_t> out(img.pixels.size() + 1);
    const DecodeResult r =
        Decode(coded.data(), coded.size(), img.width, img.height, out.data(), img.stride, img.width, dec.For(c.band));
    EXPECT_EQ(r.error, Error::None);
    EXPECT_EQ(dec.seen, Expected(c.band, c.height));
  }
}

// A fault ends the counts at the lines kept: an EOFB after 10 of 25 lines,
// data cut in the middle of the image, and damaged bytes.
TEST(Progress, DecodeStopsCountingAtAFault) {
  const Image img = MakeImage(Kind::Text, 200, 40);
  std::vector<std::uint8_t> coded;
  Encode(img.pixels.data(), img.stride, img.width, img.height, img.width, img.height, false, coded);
  struct Fault {
    const char* name;
    std::uint32_t lines;  // requested
    std::size_t keep;     // bytes of the data kept
    std::size_t damage;   // a byte set to 0 from there on, when below keep
  };
  const Fault faults[] = {
      {"EOFB early", 60, coded.size(), coded.size()},
      {"cut", 40, coded.size() / 2, coded.size()},
      {"zeros", 40, coded.size(), coded.size() / 3},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.name);
    std::vector<std::uint8_t> data(coded.begin(), coded.begin() + static_cast<std::ptrdiff_t>(f.keep));
    for (std::size_t i = f.damage; i < data.size() && i < f.damage + 4; ++i) data[i] = 0;
    std::vector<std::uint8_t> out(img.stride * f.lines);
    Counts dec;
    const DecodeResult r =
        Decode(data.data(), data.size(), img.width, f.lines, out.data(), img.stride, img.width, dec.For(7));
    ASSERT_NE(r.error, Error::None);
    ASSERT_GT(r.lines, 7u);
    EXPECT_EQ(dec.seen, Expected(7, r.lines));
  }
}

}  // namespace
}  // namespace g4::test
