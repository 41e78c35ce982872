// Generators of test images and bit-level comparison of coded streams.
// SPDX-License-Identifier: MIT
#include "images.h"

#include <algorithm>
#include <random>

namespace g4::test {

// Draws repeatable 1-bit test images and compares coded streams bit by bit. MakeImage takes an
// all-white image from Blank, seeds one generator from the size and the kind, and hands both to a
// fill routine. The routines write through SetPixel, those that draw runs by way of FillRun, which
// clips at the right edge. BitsBeforeEofb measures a stream without its end marker and padding, a
// length that SameBits can then compare over.
std::string KindName(Kind k) {
  switch (k) {
    case Kind::White: return "White";
    case Kind::Black: return "Black";
    case Kind::SparseNoise: return "SparseNoise";
    case Kind::Noise: return "Noise";
    case Kind::HalfNoise: return "HalfNoise";
    case Kind::Stripes: return "Stripes";
    case Kind::Checker1: return "Checker1";
    case Kind::Checker7: return "Checker7";
    case Kind::Text: return "Text";
    case Kind::Drift: return "Drift";
    case Kind::LongRuns: return "LongRuns";
  }
  // Reached only by a value outside the enumerators. With no default in the switch, compilers can
  // warn when a new kind has no name.
  return "?";
}

Image Blank(std::uint32_t width, std::uint32_t height) {
  Image img;
  img.width = width;
  img.height = height;
  // Widened before the 7 is added, so that a width near the 32-bit limit does not wrap. Width 37
  // gives 44 / 8 = 5 bytes.
  img.stride = (std::size_t{width} + 7) / 8;
  img.pixels.assign(img.stride * height, 0);
  return img;
}

// The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5. Nothing is
// bounds-checked, so x and y must lie inside the image.
bool Pixel(const Image& img, std::uint32_t x, std::uint32_t y) {
  return (img.pixels[y * img.stride + x / 8] >> (7 - x % 8)) & 1;
}

void SetPixel(Image& img, std::uint32_t x, std::uint32_t y, bool black) {
  std::uint8_t& b = img.pixels[y * img.stride + x / 8];
  const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
  b = static_cast<std::uint8_t>(black ? (b | bit) : (b & ~bit));
}

namespace {

// Blackens [from, to) and never clears a pixel. Only x is clipped; y must be a valid line.
void FillRun(Image& img, std::uint32_t y, std::uint32_t from, std::uint32_t to) {
  for (std::uint32_t x = from; x < to && x < img.width; ++x) SetPixel(img, x, y, true);
}

void Noise(Image& img, std::mt19937& rng, double p) {
  std::bernoulli_distribution black(p);
  for (std::uint32_t y = 0; y < img.height; ++y)
    for (std::uint32_t x = 0; x < img.width; ++x) SetPixel(img, x, y, black(rng));
}

// Words of glyphs: each glyph a few strokes in a 6..14 pixel cell, lines of
// text 20 pixels apart.
void Text(Image& img, std::mt19937& rng) {
  std::uniform_int_distribution<std::uint32_t> cell(6, 14), gap(0, 9), stroke(1, 3), coin(0, 3);
  // A text line is drawn only if at least 6 of its 12 rows fit: with top = 2, height 8 gets rows 2
  // to 7, and height 7 stays white.
  for (std::uint32_t top = 2; top + 12 <= img.height + 6; top += 20) {
    for (std::uint32_t x = gap(rng); x < img.width;) {
      const std::uint32_t w = cell(rng);
      for (int s = 0; s < 3; ++s) {
        const std::uint32_t t = stroke(rng);
        const bool vertical = coin(rng) < 2;
        // One offset serves both directions: a column for a vertical stroke, and modulo 12 a row
        // for a horizontal one, so 13 means row 1. A vertical stroke may reach 2 pixels past its
        // cell.
        const std::uint32_t off = std::uniform_int_distribution<std::uint32_t>(0, w - 1)(rng);
        for (std::uint32_t y = top; y < top + 12 && y < img.height; ++y) {
          if (vertical)
            FillRun(img, y, x + off, x + off + t);
          else if (y - top >= off % 12 && y - top < off % 12 + t)
            FillRun(img, y, x, x + w);
        }
      }
      // One time in four a word gap of 6 to 15 pixels, otherwise 1 pixel between glyphs.
      x += w + (coin(rng) == 0 ? 6 + gap(rng) : 1);
    }
  }
}

void Drift(Image& img, std::mt19937& rng) {
  std::uniform_int_distribution<int> step(-6, 6);
  std::uniform_int_distribution<std::uint32_t> len(1, 40);
  std::vector<long long> edges;
  for (std::uint32_t x = len(rng); x < img.width; x += len(rng)) edges.push_back(x);
  for (std::uint32_t y = 0; y < img.height; ++y) {
    for (auto& e : edges) e += step(rng);
    // Edges move independently and may cross. Unsorted, a run could end before it starts and would
    // not be drawn.
    std::sort(edges.begin(), edges.end());
    bool black = false;
    long long from = 0;
    for (long long e : edges) {
      // Clamps a copy, so an edge that has drifted outside the image keeps its true position and
      // can come back on a later line.
      e = std::clamp<long long>(e, 0, img.width);
      if (black) FillRun(img, y, static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(e));
      black = !black;
      from = e;
    }
    // An odd number of edges leaves the last run black up to the right border.
    if (black) FillRun(img, y, static_cast<std::uint32_t>(from), img.width);
  }
}

void LongRuns(Image& img, std::mt19937& rng) {
  std::uniform_int_distribution<std::uint32_t> len(1, 6000);
  for (std::uint32_t y = 0; y < img.height; ++y) {
    bool black = (y % 3) == 1;
    for (std::uint32_t x = 0; x < img.width;) {
      const std::uint32_t n = y % 2 ? len(rng) : 2560 + 64 * (y % 5) - 1 + y % 3;
      if (black) FillRun(img, y, x, x + n);
      black = !black;
      x += n;
    }
  }
}

}  // namespace

Image MakeImage(Kind kind, std::uint32_t width, std::uint32_t height) {
  Image img = Blank(width, height);
  // The kind's number is part of the seed, so reordering the enumerators changes the random
  // images. The standard leaves the distributions' algorithms open, so another standard library
  // may draw different pixels.
  std::mt19937 rng(width * 131 + height * 7 + static_cast<unsigned>(kind));
  switch (kind) {
    case Kind::White: break;
    case Kind::Black:
      for (std::uint32_t y = 0; y < height; ++y) FillRun(img, y, 0, width);
      break;
    case Kind::SparseNoise: Noise(img, rng, 0.02); break;
    case Kind::Noise: Noise(img, rng, 0.25); break;
    case Kind::HalfNoise: Noise(img, rng, 0.5); break;
    case Kind::Stripes:
      // Each black stripe is followed by a white one of the same width, and widths cycle from 1 to
      // 9: black at 0, 2-3, 6-8 and so on. The step uses w before it is advanced.
      for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0, w = 1; x < width; x += 2 * w, w = w % 9 + 1) FillRun(img, y, x, x + w);
      break;
    case Kind::Checker1:
    case Kind::Checker7: {
      const std::uint32_t c = kind == Kind::Checker1 ? 1 : 7;
      for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) SetPixel(img, x, y, ((x / c) + (y / c)) % 2 == 1);
      break;
    }
    case Kind::Text: Text(img, rng); break;
    case Kind::Drift: Drift(img, rng); break;
    case Kind::LongRuns: LongRuns(img, rng); break;
  }
  return img;
}

long long BitsBeforeEofb(const std::vector<std::uint8_t>& s) {
  long long last = static_cast<long long>(s.size()) * 8 - 1;  // the last 1 bit
  while (last >= 0 && !((s[last / 8] >> (7 - last % 8)) & 1)) --last;
  // The marker is 24 bits long and ends in a 1, so the last 1 bit fixes its start. An empty or
  // all-zero stream leaves last at -1 and returns -1 below.
  const long long start = last + 1 - 24;
  if (start < 0) return -1;
  for (long long i = 0; i < 24; ++i) {
    const bool bit = (s[(start + i) / 8] >> (7 - (start + i) % 8)) & 1;
    // EOFB is two end-of-line codes, each eleven zeros and a one, hence ones at 11 and 23 only.
    if (bit != (i == 11 || i == 23)) return -1;
  }
  return start;
}

// The count must not be negative, so a -1 from BitsBeforeEofb has to be caught before it gets
// here.
bool SameBits(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, long long bits) {
  if (static_cast<long long>(a.size()) * 8 < bits || static_cast<long long>(b.size()) * 8 < bits) return false;
  const std::size_t whole = static_cast<std::size_t>(bits / 8);
  if (!std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(whole), b.begin())) return false;
  const int rest = static_cast<int>(bits % 8);
  // On a whole number of bytes a[whole] may lie past the end, so it must not be read.
  if (rest == 0) return true;
  // Keeps the top bits of the last byte: for rest = 3, 0xFF00 >> 3 is 0x1FE0, cut to 0xE0.
  const std::uint8_t mask = static_cast<std::uint8_t>(0xFF00 >> rest);
  return (a[whole] & mask) == (b[whole] & mask);
}

std::string SamplePath(const std::string& name) { return std::string(CALS_SAMPLES_DIR) + "/" + name; }

}  // namespace g4::test
