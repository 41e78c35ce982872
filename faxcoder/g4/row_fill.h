// Decoder side: builds a line's packed pixels from its black runs.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace g4 {

class RowFiller {
 public:
  // Rows of `outWidth` pixels out of lines `width` pixels wide.
  RowFiller(std::uint32_t outWidth, std::uint32_t width);

  // Writes the row of a line's changing elements e[0, count), followed by
  // an element equal to the width, to out[0, (outWidth + 7) / 8), the bits
  // past outWidth in the last byte 0. Element 2i starts a black run and
  // element 2i + 1 ends it.
  void Build(const std::uint32_t* e, std::size_t count, std::uint8_t* out);

 private:
  // Lines with fewer elements than this per 64-pixel word of the row are
  // built run by run; denser ones (text, noise, halftones) by toggles, which
  // cost less per element but take a pass over every word of the row.
  static constexpr std::size_t kDenseElementsPerWord = 4;

  void BuildByRuns(const std::uint32_t* e, std::size_t count, std::uint8_t* out);
  void BuildByToggles(const std::uint32_t* e, std::size_t count, std::uint8_t* out);

  // Adds the black run [s, e) to the words w of the line being built,
  // s < e <= outWidth. Runs come in order and do not overlap.
  static void Run(std::uint64_t* w, std::uint32_t s, std::uint32_t e) {
    const std::uint32_t len = e - s;
    if (len > 64) [[unlikely]]
      return LongRun(w, s, e);
    // The run spans words sw and sw + 1 at most. Word sw may hold bits of
    // the runs before; sw + 1 holds nothing yet, so it is stored, not ORed.
    const std::size_t sw = s >> 6;
    const unsigned o = s & 63;
    const std::uint64_t top = ~std::uint64_t{0} << (64 - len);
    w[sw] |= Bytes(top >> o);
    w[sw + 1] = Bytes((top << 1) << (63 - o));  // top << (64 - o), 0 when o == 0
  }

  // A word of pixels (pixel 0 in bit 63) as it lies in memory.
  static std::uint64_t Bytes(std::uint64_t v) { return __builtin_bswap64(v); }

  static void LongRun(std::uint64_t* w, std::uint32_t s, std::uint32_t e);

  std::uint32_t outWidth_;
  bool clip_;  // rows narrower than the lines
  // The row being built, in memory order; all zero at the start of a line.
  // A spare word: each run stores the word after its first one.
  std::vector<std::uint64_t> words_;
  // Dense lines: the running value of the toggles at each word that holds
  // an element, and 1 in `held_` for each such word (all zero at the start
  // of a line).
  std::vector<std::uint64_t> toggles_;
  std::vector<std::uint8_t> held_;
};

}  // namespace g4
