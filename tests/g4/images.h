// Test images of many kinds, and comparison of coded streams up to the EOFB.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "faxcoder/g4/testing/pbm.h"

namespace g4::test {

using testing::Image;

enum class Kind {
  White,
  Black,
  SparseNoise,  // 2% black
  Noise,        // 25% black
  HalfNoise,    // 50% black: mostly horizontal mode with short runs
  Stripes,      // vertical stripes of varying widths
  Checker1,     // 1-pixel checkerboard: the densest changes
  Checker7,
  Text,         // lines of glyph-like blocks
  Drift,        // edges moving by -6..6 pixels a line: all vertical modes, pass and horizontal
  LongRuns,     // runs up to 6000 pixels: make-up codes and their repetition
};

std::string KindName(Kind k);

// A deterministic image of the given kind; rows are (width + 7) / 8 bytes,
// the bits past the width 0.
Image MakeImage(Kind kind, std::uint32_t width, std::uint32_t height);

// Pixel access for building images and fixtures.
bool Pixel(const Image& img, std::uint32_t x, std::uint32_t y);
void SetPixel(Image& img, std::uint32_t x, std::uint32_t y, bool black);
Image Blank(std::uint32_t width, std::uint32_t height);

// The number of bits before a stream's final EOFB (zero bits after the EOFB,
// the padding, are skipped). -1 when the stream does not end with an EOFB.
long long BitsBeforeEofb(const std::vector<std::uint8_t>& s);

// Whether the first `bits` bits of two streams agree.
bool SameBits(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, long long bits);

std::string SamplePath(const std::string& name);

}  // namespace g4::test
