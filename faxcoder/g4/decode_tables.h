// Lookup tables for decoding mode codes and run lengths, built at compile
// time from the code words in codes.h.
// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>

#include "faxcoder/g4/codes.h"

namespace g4::tables {

// ---- Mode codes: one lookup of the next 10 bits gives the first mode code
// (the longest has 7 bits; eight 1 bits are eight V0 codes, which the
// decoder takes together) and, when that is a vertical or pass code
// followed within the 10 bits by another one, the second one too: the pairs
// of short vertical codes that make up most of a text page then cost one
// lookup, one step of the bit buffer.
//
// A pass code is decoded as a vertical code with offset 0 from b2 rather
// than b1 that puts no changing element on the line: a0 lands on b2 either
// way, and b1 moves on the same. So both take one path, and the decoder
// needs no branch on which of them comes next.

enum ModeKind : std::uint8_t {
  kModeVertical,      // a vertical or pass code
  kModeVerticalPair,  // the same, followed by another one
  kModeHorizontal,    // two runs follow
  kModeV0s,           // 11111111: eight V0 codes or more
  kModeExtension,     // 0000001: uncompressed mode or another extension
  kModeZeros,         // 0000000: the start of an EOL, or no code at all
};

// An entry: one byte per field, so that the decoder loads each field
// straight from the table instead of shifting it out of a word (and the
// length, which the next lookup waits for, is one byte load). The fields
// after `kind` are 0 for the other kinds, and the second code's for a
// vertical code that comes alone.
struct Mode {
  std::uint8_t len;            // of the code, or of both codes of a pair
  std::uint8_t kind;           // a ModeKind
  std::uint8_t advance;        // elements the first code puts on the line: 0 for a pass code, else 1
  std::uint8_t secondAdvance;  // the same for the second code
  std::int8_t delta;           // a1 - b1 (or - b2) of the first code; 0 for a pass code
  std::uint8_t pass;           // 1 when the first code is a pass code
  std::int8_t secondDelta;     // the same for the second code
  std::uint8_t secondPass;
};
static_assert(sizeof(Mode) == 8);

inline constexpr int kModeBits = 10;

// The length of a vertical or pass code from its leading zeros (at most 5;
// 2 is the horizontal code, 0 where none), for the rare step that consumes
// only the first code of a pair.
consteval std::array<std::uint8_t, 6> BuildVerticalLengths() {
  std::array<std::uint8_t, 6> t{};
  auto put = [&](codes::Code c) {
    unsigned zeros = 0;
    while (zeros < c.len && ((c.bits >> (c.len - 1 - zeros)) & 1) == 0) ++zeros;
    t[zeros] = c.len;
  };
  for (const codes::Code& c : codes::kVertical) put(c);
  put(codes::kPass);
  return t;
}

inline constexpr std::array<std::uint8_t, 6> kVerticalLengths = BuildVerticalLengths();

consteval std::array<Mode, 1 << kModeBits> BuildModes() {
  // The first code of the next 8 bits: kind, length, offset, pass.
  struct One {
    ModeKind kind;
    unsigned len;
    int delta;
    bool pass;
  };
  std::array<One, 256> one{};
  auto put = [&](codes::Code c, ModeKind kind, int delta, bool pass) {
    const int shift = 8 - c.len;
    for (int i = 0; i < (1 << shift); ++i) one[(c.bits << shift) | i] = One{kind, c.len, delta, pass};
  };
  for (int d = -3; d <= 3; ++d) put(codes::kVertical[d + 3], kModeVertical, d, false);
  put(codes::kPass, kModeVertical, 0, true);
  put(codes::kHorizontal, kModeHorizontal, 0, false);
  put(codes::kExtension, kModeExtension, 0, false);
  put(codes::Code{0, 7}, kModeZeros, 0, false);
  one[0xFF] = One{kModeV0s, 8, 0, false};

  std::array<Mode, 1 << kModeBits> t{};
  constexpr unsigned kMask = (1u << kModeBits) - 1;
  for (unsigned i = 0; i < t.size(); ++i) {
    const One a = one[i >> (kModeBits - 8)];
    Mode m{};
    m.len = static_cast<std::uint8_t>(a.len);
    m.kind = a.kind;
    if (a.kind == kModeVertical) {
      m.advance = a.pass ? 0 : 1;
      m.delta = static_cast<std::int8_t>(a.delta);
      m.pass = a.pass ? 1 : 0;
      // The bits after the first code, zeros past the window: a second code
      // counts only when all its bits are inside.
      const One b = one[((i << a.len) & kMask) >> (kModeBits - 8)];
      if (b.kind == kModeVertical && a.len + b.len <= kModeBits) {
        m.len = static_cast<std::uint8_t>(a.len + b.len);
        m.kind = kModeVerticalPair;
        m.secondAdvance = b.pass ? 0 : 1;
        m.secondDelta = static_cast<std::int8_t>(b.delta);
        m.secondPass = b.pass ? 1 : 0;
      }
    }
    t[i] = m;
  }
  return t;
}

inline constexpr std::array<Mode, 1 << kModeBits> kModes = BuildModes();

// ---- Run lengths: a first lookup of `First` bits; codes longer than that
// share a first entry that points to a second table of `Second` more bits.
//
// An entry (32 bits): bits 0-7 the total code length (low, so that shifting
// the bit buffer by it needs no extraction), bits 8-23 the run (or, for a
// link, the offset of the second table), bits 24-31 the kind.

enum RunKind : std::uint32_t {
  kRunTerminating = 0,  // the run ends here
  kRunMakeup = 1,       // more codes of the same run follow
  kRunLink = 2,         // look up the following bits in the second table
  kRunInvalid = 3,      // no code word starts with these bits
};

constexpr std::uint32_t RunLength(std::uint32_t e) { return e & 0xFF; }
constexpr std::uint32_t RunValue(std::uint32_t e) { return (e >> 8) & 0xFFFF; }
constexpr std::uint32_t RunKindOf(std::uint32_t e) { return e >> 24; }

template <int First, int Second, int Links>
struct RunTable {
  static constexpr int kFirst = First;
  static constexpr int kSecond = Second;
  std::array<std::uint32_t, 1 << First> first{};
  std::array<std::uint32_t, Links << Second> second{};
};

template <int First, int Second, int Links>
consteval RunTable<First, Second, Links> BuildRuns(bool black) {
  RunTable<First, Second, Links> t{};
  constexpr std::uint32_t kInvalid = kRunInvalid << 24;
  for (auto& e : t.first) e = kInvalid;
  for (auto& e : t.second) e = kInvalid;
  int links = 0;
  auto put = [&](codes::Code c, std::uint32_t run, RunKind kind) {
    const std::uint32_t entry = c.len | (run << 8) | (std::uint32_t{kind} << 24);
    if (c.len <= First) {
      const int shift = First - c.len;
      for (int i = 0; i < (1 << shift); ++i) t.first[(c.bits << shift) | i] = entry;
      return;
    }
    const int rest = c.len - First;  // bits of the code past the first lookup
    if (rest > Second) throw "run code longer than both lookups";
    std::uint32_t& link = t.first[c.bits >> rest];
    if (RunKindOf(link) != kRunLink) {
      if (links == Links) throw "too few second tables";
      link = (static_cast<std::uint32_t>(links++ << Second) << 8) | (kRunLink << 24);
    }
    const int shift = Second - rest;
    const std::uint32_t base = RunValue(link);
    const std::uint32_t low = c.bits & ((1u << rest) - 1);
    for (int i = 0; i < (1 << shift); ++i) t.second[base + ((low << shift) | i)] = entry;
  };
  const auto& term = black ? codes::kBlackTerm : codes::kWhiteTerm;
  for (std::uint32_t r = 0; r < 64; ++r) put(term[r], r, kRunTerminating);
  for (std::uint32_t r = 64; r <= codes::kMaxMakeup; r += 64) put(codes::Makeup(black, r), r, kRunMakeup);
  return t;
}

// Both colours' tables have one shape, so that the decoder picks one by
// indexing rather than by a branch: 9 bits first (all white codes but the
// long make-ups), then 4 (black codes reach 13 bits, through 13 of the
// 9-bit prefixes; white uses 2 of the second tables).
using RunTables = RunTable<9, 4, 13>;
inline constexpr RunTables kRuns[2] = {BuildRuns<9, 4, 13>(false), BuildRuns<9, 4, 13>(true)};

// ---- Both runs after a horizontal code at once, when they are terminating
// codes that fit in the next 12 bits together, as most are on a text page:
// one lookup instead of two that wait for each other.
//
// An entry (16 bits): bits 0-3 the length of both codes (0: not covered),
// 4-9 the first run, 10-15 the second.

inline constexpr int kRunPairBits = 12;

consteval std::array<std::uint16_t, 1 << kRunPairBits> BuildRunPairs(bool firstBlack) {
  std::array<std::uint16_t, 1 << kRunPairBits> t{};
  const auto& first = firstBlack ? codes::kBlackTerm : codes::kWhiteTerm;
  const auto& second = firstBlack ? codes::kWhiteTerm : codes::kBlackTerm;
  for (unsigned r1 = 0; r1 < 64; ++r1) {
    for (unsigned r2 = 0; r2 < 64; ++r2) {
      const codes::Code c1 = first[r1];
      const codes::Code c2 = second[r2];
      const int len = c1.len + c2.len;
      if (len > kRunPairBits) continue;
      const int shift = kRunPairBits - len;
      const std::uint32_t bits = (c1.bits << c2.len) | c2.bits;
      for (int i = 0; i < (1 << shift); ++i)
        t[(bits << shift) | i] = static_cast<std::uint16_t>(len | (r1 << 4) | (r2 << 10));
    }
  }
  return t;
}

// Indexed by the colour of the first run (1 for black).
inline constexpr std::array<std::uint16_t, 1 << kRunPairBits> kRunPairs[2] = {BuildRunPairs(false),
                                                                               BuildRunPairs(true)};

}  // namespace g4::tables
