// T.6 encoding: each line's changing elements, coded against those of the
// line above with pass, vertical and horizontal modes.
// SPDX-License-Identifier: MIT
#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "faxcoder/g4/bit_writer.h"
#include "faxcoder/g4/bits.h"
#include "faxcoder/g4/codes.h"
#include "faxcoder/g4/g4.h"
#include "faxcoder/g4/line_progress.h"
#include "faxcoder/g4/row_scan.h"

namespace g4 {
namespace {

// Elements equal to the width after a line's changing elements, so that
// a1, a2, b1 and b2 are read without bounds checks (see decode.cpp).
constexpr std::size_t kSentinels = 3;

// A code word as the bit writer takes it: its bits from bit 63 down.
struct Emit {
  std::uint64_t top;
  std::uint32_t len;
};

// Code words sent one after the other, as one.
consteval Emit Joined(std::initializer_list<codes::Code> parts) {
  std::uint64_t bits = 0;
  std::uint32_t len = 0;
  for (const codes::Code c : parts) {
    bits = (bits << c.len) | c.bits;
    len += c.len;
  }
  return Emit{bits << (64 - len), len};
}

consteval Emit Ready(codes::Code c) { return Joined({c}); }

// Code words as the bit writer takes them, kept as two arrays rather than
// one of pairs: each part is then one load by a scaled index.
template <std::size_t N>
struct CodeTable {
  std::array<std::uint64_t, N> top;
  std::array<std::uint32_t, N> len;

  constexpr void Set(std::size_t i, Emit e) {
    top[i] = e.top;
    len[i] = e.len;
  }
  void Put(BitWriter& w, std::size_t i) const { w.Put(top[i], len[i]); }
};

struct RunCodes {
  CodeTable<64> term;
  CodeTable<codes::kMaxMakeup / 64> makeup;  // index run / 64 - 1
};

consteval RunCodes BuildRunCodes(bool black) {
  RunCodes t{};
  const auto& term = black ? codes::kBlackTerm : codes::kWhiteTerm;
  for (std::size_t r = 0; r < 64; ++r) t.term.Set(r, Ready(term[r]));
  for (std::uint32_t r = 64; r <= codes::kMaxMakeup; r += 64) t.makeup.Set(r / 64 - 1, Ready(codes::Makeup(black, r)));
  return t;
}

constexpr RunCodes kRunCodes[2] = {BuildRunCodes(false), BuildRunCodes(true)};

consteval CodeTable<7> BuildVerticalCodes() {
  CodeTable<7> t{};
  for (std::size_t i = 0; i < 7; ++i) t.Set(i, Ready(codes::kVertical[i]));
  return t;
}

constexpr CodeTable<7> kVerticalCodes = BuildVerticalCodes();
constexpr Emit kPassCode = Ready(codes::kPass);
constexpr Emit kHorizontalCode = Ready(codes::kHorizontal);
constexpr Emit kEolCode = Ready(codes::kEol);

// Horizontal mode with both runs short, as one code word: the mode code and
// the two run codes, the first of the colour of a0. Index (a0 black * 16 +
// first run) * 16 + second run; 6 KiB; the longest is 3 + 8 + 10 bits.
constexpr std::uint32_t kShortRuns = 16;
using HorizontalPairs = CodeTable<2 * kShortRuns * kShortRuns>;

constexpr std::size_t PairIndex(bool black, std::uint32_t first, std::uint32_t second) {
  return (std::size_t{black} * kShortRuns + first) * kShortRuns + second;
}

consteval HorizontalPairs BuildHorizontalPairs() {
  HorizontalPairs t{};
  for (const bool black : {false, true})
    for (std::uint32_t first = 0; first < kShortRuns; ++first)
      for (std::uint32_t second = 0; second < kShortRuns; ++second)
        t.Set(PairIndex(black, first, second),
              Joined({codes::kHorizontal, (black ? codes::kBlackTerm : codes::kWhiteTerm)[first],
                      (black ? codes::kWhiteTerm : codes::kBlackTerm)[second]}));
  return t;
}

constexpr HorizontalPairs kHorizontalPairs = BuildHorizontalPairs();

inline void PutRun(BitWriter& w, const RunCodes& t, std::uint32_t run) {
  // The largest make-up code repeats while a make-up code would still follow.
  constexpr std::uint32_t kRepeatFrom = codes::kMaxMakeup + 64;
  if (run >= 64) [[unlikely]] {
    constexpr std::size_t kBiggest = codes::kMaxMakeup / 64 - 1;
    for (; run >= kRepeatFrom; run -= codes::kMaxMakeup) t.makeup.Put(w, kBiggest);
    if (run >= 64) t.makeup.Put(w, run / 64 - 1);
  }
  t.term.Put(w, run & 63);
}

// Codes one line (changing elements `cur`) against the line above (`ref`);
// both end with sentinels, and ref[-1] is 0.
void EncodeLine(BitWriter& w, const std::uint32_t* ref, const std::uint32_t* cur, std::uint32_t width) {
  // a0 starts on the imaginary white pixel before the line; it is first
  // compared once a code has moved it, so 0 stands for it.
  std::uint32_t a0 = 0;
  const std::uint32_t* a1At = cur;  // a1; its parity in cur is the colour of a0
  const std::uint32_t* b1At = ref;  // b1: the first element past a0 of the colour opposite to a0's
  for (;;) {
    const std::uint32_t a1 = *a1At;
    const std::uint32_t b2 = b1At[1];
    if (b2 < a1) {
      w.Put(kPassCode.top, kPassCode.len);
      a0 = b2;
      b1At += 2;
      continue;
    }
    // a1 - b1 in -3..3, as one unsigned compare.
    const std::uint32_t vertical = a1 - *b1At + 3;
    if (vertical <= 6) {
      kVerticalCodes.Put(w, vertical);
      a0 = a1;
      ++a1At;
      // b1 moves on to the other colour, to the first element past a1: one
      // back (only after VL2 or VL3, seldom), three on when b2 is a1 (only
      // after VR1..VR3), else one on. Predicted branches keep the loads of
      // b1At[-1] and b2 off the path from one code to the next, where
      // conditional moves would put them; the empty asm stops the compiler
      // from making them. The line's end, a1 at the width, has b2 there
      // too (no element lies past it), so it is looked for only in that
      // branch.
      if (b1At[-1] > a1) [[unlikely]] {
        asm("" : "+r"(b1At));
        --b1At;
      } else if (b2 <= a1) [[unlikely]] {
        if (a1 >= width) return;
        asm("" : "+r"(b1At));
        b1At += 3;
      } else {
        ++b1At;
      }
      continue;
    }
    const std::uint32_t a2 = a1At[1];
    const bool black = ((a1At - cur) & 1) != 0;
    const std::uint32_t first = a1 - a0;
    const std::uint32_t second = a2 - a1;
    if ((first | second) < kShortRuns) {
      kHorizontalPairs.Put(w, PairIndex(black, first, second));
    } else {
      w.Put(kHorizontalCode.top, kHorizontalCode.len);
      PutRun(w, kRunCodes[black], first);
      PutRun(w, kRunCodes[!black], second);
    }
    if (a2 >= width) return;
    a0 = a2;
    a1At += 2;
    while (*b1At <= a0) b1At += 2;
  }
}

// Whether the first `bits` pixels of two rows are the same; bits past them
// in the last byte may differ.
bool SameRow(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t bits) {
  const std::size_t whole = bits / 8;
  if (std::memcmp(a, b, whole) != 0) return false;
  const unsigned rest = bits % 8;
  return rest == 0 || ((a[whole] ^ b[whole]) >> (8 - rest)) == 0;
}

// A line that repeats the line above is one V0 code per changing element of
// that line and one for its end: `count` 1 bits.
void PutRepeat(BitWriter& w, std::size_t count) {
  constexpr std::uint64_t kOnes = ~std::uint64_t{0};
  for (; count > 32; count -= 32) w.Put(kOnes << 32, 32);
  w.Put(kOnes << (64 - count), static_cast<unsigned>(count));
}

// Codes lines [y0, y1) after the bits already in `w`, line y0 - 1 as their
// reference (the imaginary white line for y0 0); `out` holds w's bytes and
// grows as they need. Returns w at the end of the last line.
BitWriter EncodeLines(const std::uint8_t* pixels, std::size_t stride, std::uint32_t srcWidth, std::uint32_t srcHeight,
                      std::uint32_t width, std::uint32_t y0, std::uint32_t y1, bool invert,
                      std::vector<std::uint8_t>& out, BitWriter w, BandCounter& bands) {
  const std::uint32_t srcBits = std::min(srcWidth, width);
  const std::uint32_t srcLines = std::min(srcHeight, y1);
  // ScanRow may write one element past the width before dropping it. Each
  // line's elements start at index 1; element 0 stays 0, below any a1 (so
  // ref[ib - 1] is read without a check that ib > 0).
  std::vector<std::uint32_t> lineA(1 + std::size_t{width} + 1 + kSentinels, width);
  std::vector<std::uint32_t> lineB(1 + std::size_t{width} + 1 + kSentinels, width);
  lineA[0] = lineB[0] = 0;
  std::uint32_t* ref = lineA.data() + 1;
  std::uint32_t* cur = lineB.data() + 1;
  std::size_t nref = 0;
  if (y0 > 0 && y0 - 1 < srcLines && srcBits > 0) {
    nref = ScanRow(pixels + (y0 - 1) * stride, srcBits, invert, width, ref);
    std::fill_n(ref + nref, kSentinels, width);
  }

  for (std::uint32_t y = y0; y < y1; ++y) {
    const std::uint8_t* row = pixels + y * stride;
    // Most of a drawing's lines repeat the line above: neither is scanned.
    const bool repeats = y > 0 && y < srcLines && srcBits > 0 && SameRow(row, row - stride, srcBits);
    const std::size_t n = repeats ? nref : y < srcLines && srcBits > 0 ? ScanRow(row, srcBits, invert, width, cur) : 0;
    // Room for the line: each coding step takes at most 8 bytes (3 + 25 + 25
    // bits, plus 8 bytes written ahead), and there are fewer steps than
    // elements; long runs add 12 bits per 2560 pixels.
    const std::size_t used = static_cast<std::size_t>(w.Pointer() - out.data());
    const std::size_t need = used + 8 * (n + nref + 4) + width / 128 + 64;
    if (need > out.size()) {
      out.resize(std::max(need, 2 * out.size()));
      w.Rebase(out.data() + used);
    }
    if (repeats) {
      // The reference line stays.
      PutRepeat(w, nref + 1);
      bands.Line(y + 1);
      continue;
    }
    std::fill_n(cur + n, kSentinels, width);
    EncodeLine(w, ref, cur, width);
    std::swap(ref, cur);
    nref = n;
    bands.Line(y + 1);
  }
  return w;
}

// The bytes of `out` up to w's end, its last byte holding the pending bits.
std::size_t EndOf(const std::vector<std::uint8_t>& out, const BitWriter& w) {
  return static_cast<std::size_t>(w.Pointer() - out.data()) + (w.PendingBits() > 0 ? 1 : 0);
}

// Room the writer may store ahead of its data.
constexpr std::size_t kWriteAhead = 8;

}  // namespace

void Encode(const std::uint8_t* pixels, std::size_t stride, std::uint32_t srcWidth, std::uint32_t srcHeight,
            std::uint32_t width, std::uint32_t height, bool invert, std::vector<std::uint8_t>& out,
            const LineProgress& progress) {
  BandCounter bands(progress);
  const std::size_t start = out.size();
  out.resize(start + 64 + width / 4);
  BitWriter w = EncodeLines(pixels, stride, srcWidth, srcHeight, width, 0, height, invert, out,
                            BitWriter(out.data() + start), bands);
  w.Put(kEolCode.top, kEolCode.len);
  w.Put(kEolCode.top, kEolCode.len);
  out.resize(EndOf(out, w));
  bands.End(height);
}

std::uint64_t EncodeBand(const std::uint8_t* pixels, std::size_t stride, std::uint32_t width, std::uint32_t height,
                         std::uint32_t y0, std::uint32_t y1, bool invert, std::vector<std::uint8_t>& out) {
  BandCounter none({});
  out.assign(64 + width / 4, 0);
  const BitWriter w =
      EncodeLines(pixels, stride, width, height, width, y0, y1, invert, out, BitWriter(out.data()), none);
  const auto bits = static_cast<std::uint64_t>(w.Pointer() - out.data()) * 8 + w.PendingBits();
  out.resize(EndOf(out, w) + kWriteAhead);
  return bits;
}

BandJoiner::BandJoiner(std::vector<std::uint8_t>& out) : out_(out), start_(out.size()) {}

void BandJoiner::Append(const std::uint8_t* band, std::uint64_t bits) {
  const std::size_t used = size_;
  out_.resize(start_ + used + bits / 8 + 2 * kWriteAhead);
  BitWriter w(out_.data() + start_ + used);
  w.Resume(pending_, pendingBits_);
  // 56 bits a step: whole bytes, so the next load starts on one.
  constexpr unsigned kStep = 56;
  constexpr std::uint64_t kStepMask = ~std::uint64_t{0} << (64 - kStep);
  for (; bits >= kStep; bits -= kStep, band += kStep / 8) w.Put(bits::LoadBE64(band) & kStepMask, kStep);
  if (bits > 0) {
    const auto rest = static_cast<unsigned>(bits);
    w.Put(bits::LoadBE64(band) & (~std::uint64_t{0} << (64 - rest)), rest);
  }
  size_ = static_cast<std::size_t>(w.Pointer() - (out_.data() + start_));
  pending_ = w.Pending();
  pendingBits_ = w.PendingBits();
}

void BandJoiner::End() {
  out_.resize(start_ + size_ + 2 * kWriteAhead);
  BitWriter w(out_.data() + start_ + size_);
  w.Resume(pending_, pendingBits_);
  w.Put(kEolCode.top, kEolCode.len);
  w.Put(kEolCode.top, kEolCode.len);
  out_.resize(EndOf(out_, w));
}

}  // namespace g4
