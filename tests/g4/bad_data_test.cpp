// Decoding damaged data: the matching error, the lines before the fault
// written and none after it, no access outside the buffers (run these under
// the sanitizers), and always an end.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "faxcoder/g4/g4.h"
#include "images.h"

namespace g4::test {
namespace {

constexpr std::uint8_t kGuard = 0xA5;

// Bytes from a string of '0'/'1' (spaces ignored), zero-padded to a byte.
std::vector<std::uint8_t> FromBits(const std::string& s) {
  std::vector<std::uint8_t> out;
  int n = 0;
  for (char c : s) {
    if (c == ' ') continue;
    if (n % 8 == 0) out.push_back(0);
    if (c == '1') out.back() |= static_cast<std::uint8_t>(0x80 >> (n % 8));
    ++n;
  }
  return out;
}

struct Damaged {
  const char* name;
  const char* bits;  // a 16-pixel-wide image, 3 lines requested
  Error error;
  std::uint32_t lines;  // lines decoded before the fault
  bool sawEofb;
};

// Code words used below: V0 1, VL3 0000010, VR3 0000011, H 001, extension
// 0000001; white runs 4 = 1011, 20 = 0001000, 16 = 101010; black runs
// 0 = 0000110111, 2 = 11; EOL 000000000001.
const Damaged kDamaged[] = {
    // Line 1 is white 4, black 2, white 10: H W4 B2, then V0 to the end;
    // line 2 repeats it with three V0.
    {"Truncated", "001 1011 11 1  1 001", Error::Truncated, 1, false},
    {"InvalidCode", "001 1011 11 1  001 00000000 1", Error::InvalidCode, 1, false},
    {"Extension", "001 1011 11 1  0000001 111", Error::InvalidCode, 1, false},
    {"RunPastLineEnd", "001 1011 11 1  001 0001000 0000110111", Error::RunPastLineEnd, 1, false},
    {"VerticalPastLineEnd", "001 1011 11 1  1 1 0000011", Error::RunPastLineEnd, 1, false},
    // Line 2: V0 puts a0 on 4 (black), then VL3 from b1 = 6 gives 3 <= a0.
    {"NoProgress", "001 1011 11 1  1 0000010", Error::NoProgress, 1, false},
    {"EmptyRunMidLine", "001 1011 11 1  1 001 0000110111 1011", Error::NoProgress, 1, false},
    {"EarlyEofb", "001 1011 11 1  1 1 1  000000000001 000000000001", Error::EarlyEnd, 2, true},
    {"EofbMidLine", "001 1011 11 1  1  000000000001 000000000001", Error::EarlyEnd, 1, false},
    {"LoneEol", "001 1011 11 1  000000000001 1 1 1 11111111 11111111", Error::InvalidCode, 1, false},
    {"Complete", "001 1011 11 1  1 1 1  001 101010 0000110111  00000000 garbage", Error::None, 3, false},
};

class DamagedStream : public ::testing::TestWithParam<Damaged> {};

TEST_P(DamagedStream, ReportsFaultAndKeepsEarlierLines) {
  const Damaged d = GetParam();
  std::string bits = d.bits;
  if (auto g = bits.find("garbage"); g != std::string::npos) bits.replace(g, 7, "0110 1110 0000 0000 0000 0000");
  const auto data = FromBits(bits);
  const std::size_t stride = 3;
  std::vector<std::uint8_t> out(3 * stride, kGuard);
  const DecodeResult r = Decode(data.data(), data.size(), 16, 3, out.data(), stride, 16);
  EXPECT_EQ(r.error, d.error);
  EXPECT_EQ(r.lines, d.lines);
  EXPECT_EQ(r.sawEofb, d.sawEofb);
  // Decoded lines: line 1 is 0000 1100 0000 0000, line 2 repeats it.
  for (std::uint32_t y = 0; y < d.lines && y < 2; ++y) {
    EXPECT_EQ(out[y * stride], 0x0C) << "line " << y;
    EXPECT_EQ(out[y * stride + 1], 0x00) << "line " << y;
  }
  for (std::uint32_t y = 0; y < 3; ++y) EXPECT_EQ(out[y * stride + 2], kGuard) << "line " << y;
  for (std::uint32_t y = d.lines; y < 3; ++y)
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(out[y * stride + i], kGuard) << "unwritten line " << y;
}

INSTANTIATE_TEST_SUITE_P(Faults, DamagedStream, ::testing::ValuesIn(kDamaged),
                         [](const auto& info) { return std::string(info.param.name); });

struct PassLine {
  const char* name;
  const char* bits;     // line 2 of a 16-pixel-wide image under line 1 of kDamaged
  Error error;
  std::uint8_t row[2];  // line 2's pixels, when it decodes
};

// Pass codes (0001) alone and as either code of a pair read in one lookup
// (V0 1, VL1 010, VR1 011): a0 moves to b2 and no changing element is put;
// a pass to the end of the line ends it.
const PassLine kPassLines[] = {
    {"TwoPassesToTheEnd", "0001 0001", Error::None, {0x00, 0x00}},
    {"V0ThenPassToTheEnd", "1 0001", Error::None, {0x0F, 0xFF}},
    {"PassThenV0ToTheEnd", "0001 1", Error::None, {0x00, 0x00}},
    {"PassThenVL1", "0001 010 1", Error::None, {0x00, 0x01}},
    {"PassThenPastLineEnd", "0001 011", Error::RunPastLineEnd, {}},
};

class PassCode : public ::testing::TestWithParam<PassLine> {};

TEST_P(PassCode, MovesA0ToB2) {
  const PassLine p = GetParam();
  const auto data = FromBits(std::string("001 1011 11 1  ") + p.bits);
  std::vector<std::uint8_t> out(4, kGuard);
  const DecodeResult r = Decode(data.data(), data.size(), 16, 2, out.data(), 2, 16);
  EXPECT_EQ(r.error, p.error);
  if (p.error != Error::None) {
    EXPECT_EQ(r.lines, 1u);
    EXPECT_EQ(out[2], kGuard);
    return;
  }
  ASSERT_EQ(r.lines, 2u);
  EXPECT_EQ(out[2], p.row[0]);
  EXPECT_EQ(out[3], p.row[1]);
}

INSTANTIATE_TEST_SUITE_P(Lines, PassCode, ::testing::ValuesIn(kPassLines),
                         [](const auto& info) { return std::string(info.param.name); });

// Every cut of a valid stream: the lines before the cut decode right, and
// the cut shows as Truncated unless all lines were complete before it.
TEST(BadData, EveryTruncationOfAStream) {
  const Image img = MakeImage(Kind::Text, 150, 40);
  std::vector<std::uint8_t> coded;
  Encode(img.pixels.data(), img.stride, img.width, img.height, img.width, img.height, false, coded);
  std::uint32_t lastLines = 0;
  for (std::size_t cut = 0; cut < coded.size(); ++cut) {
    const std::vector<std::uint8_t> head(coded.begin(), coded.begin() + static_cast<std::ptrdiff_t>(cut));
    std::vector<std::uint8_t> out(img.pixels.size(), kGuard);
    const DecodeResult r = Decode(head.data(), head.size(), img.width, img.height, out.data(), img.stride, img.width);
    ASSERT_TRUE(r.error == Error::Truncated || (r.error == Error::None && r.lines == img.height)) << "cut " << cut;
    ASSERT_GE(r.lines, lastLines) << "cut " << cut;
    ASSERT_TRUE(std::equal(out.begin(), out.begin() + r.lines * img.stride, img.pixels.begin())) << "cut " << cut;
    ASSERT_LE(r.bytesUsed, cut);
    lastLines = r.lines;
  }
  EXPECT_EQ(lastLines, img.height);
}

// Random bytes and random damage to a valid stream, into buffers of exactly
// the right size: whatever the error, Decode ends and stays inside them.
TEST(BadData, RandomDataEndsInsideBuffers) {
  std::mt19937 rng(12345);
  const Image img = MakeImage(Kind::Noise, 97, 30);
  std::vector<std::uint8_t> valid;
  Encode(img.pixels.data(), img.stride, img.width, img.height, img.width, img.height, false, valid);
  for (int i = 0; i < 3000; ++i) {
    std::vector<std::uint8_t> data;
    if (i % 2) {
      data.resize(rng() % 200);
      for (auto& b : data) b = static_cast<std::uint8_t>(rng() % 4 ? rng() : 0);
    } else {
      data = valid;
      for (int k = 0; k < 3; ++k) data[rng() % data.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
    }
    const std::uint32_t width = i % 2 ? 1 + rng() % 300 : img.width;
    const std::uint32_t lines = 1 + rng() % 40;
    const std::uint32_t outWidth = width - rng() % width;
    const std::size_t stride = (outWidth + 7) / 8;
    std::vector<std::uint8_t> out(stride * lines);
    const DecodeResult r = Decode(data.data(), data.size(), width, lines, out.data(), stride, outWidth);
    ASSERT_LE(r.lines, lines);
    ASSERT_EQ(r.error == Error::None, r.lines == lines);
    ASSERT_LE(r.bytesUsed, data.size());
  }
}

}  // namespace
}  // namespace g4::test
