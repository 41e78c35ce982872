// Builds packed pixel rows from a line's changing elements, in 64-bit words
// held in memory order (most significant pixel byte first): sparse lines run
// by run, ORed into a zeroed line that then goes out with one copy; dense
// lines by toggles, written straight into the row.
// SPDX-License-Identifier: MIT
#include "faxcoder/g4/row_fill.h"

#include <array>
#include <cstring>

namespace g4 {
namespace {

// Pixels x..63 of a word black, for x = 0..63, in memory order.
consteval std::array<std::uint64_t, 64> BuildBlackFrom() {
  std::array<std::uint64_t, 64> t{};
  for (unsigned x = 0; x < 64; ++x) {
    const std::uint64_t v = ~std::uint64_t{0} >> x;
    for (unsigned b = 0; b < 8; ++b) t[x] |= ((v >> (56 - 8 * b)) & 0xFF) << (8 * b);
  }
  return t;
}

constexpr std::array<std::uint64_t, 64> kBlackFrom = BuildBlackFrom();

// The last pixel of a word in memory order: the low bit of its last byte.
constexpr unsigned kLastPixelBit = 56;

}  // namespace

RowFiller::RowFiller(std::uint32_t outWidth, std::uint32_t width)
    : outWidth_(outWidth < width ? outWidth : width),
      clip_(outWidth < width),
      words_((std::size_t{outWidth_} + 63) / 64 + 1, 0),
      toggles_(words_.size() - 1),
      held_(toggles_.size(), 0) {}

void RowFiller::Build(const std::uint32_t* e, std::size_t count, std::uint8_t* out) {
  const std::size_t rowWords = words_.size() - 1;
  if (rowWords > 0 && count >= kDenseElementsPerWord * rowWords)
    BuildByToggles(e, count, out);
  else
    BuildByRuns(e, count, out);
}

void RowFiller::LongRun(std::uint64_t* w, std::uint32_t s, std::uint32_t e) {
  const std::size_t sw = s >> 6;
  const std::size_t ew = (e - 1) >> 6;  // the word of the last pixel
  w[sw] |= Bytes(~std::uint64_t{0} >> (s & 63));
  for (std::size_t k = sw + 1; k < ew; ++k) w[k] = ~std::uint64_t{0};
  w[ew] = Bytes(~std::uint64_t{0} << (63 - ((e - 1) & 63)));
}

void RowFiller::BuildByRuns(const std::uint32_t* e, std::size_t count, std::uint8_t* out) {
  std::uint64_t* w = words_.data();
  const std::uint32_t end = outWidth_;
  if (clip_) {
    for (std::size_t i = 0; i < count && e[i] < end; i += 2) Run(w, e[i], e[i + 1] < end ? e[i + 1] : end);
  } else {
    // Every element lies below the width, the one after them on it.
    for (std::size_t i = 0; i < count; i += 2) Run(w, e[i], e[i + 1]);
  }
  // Runs end at outWidth, so the bits past it are already 0.
  std::memcpy(out, w, (std::size_t{end} + 7) / 8);
  std::memset(w, 0, words_.size() * 8);
}

// Each element toggles the pixels from it to the end of its word, and the
// colour at the end of each word carries into the next. Elements come in
// order; one running XOR of their toggles over the whole line is stored at
// each element's word, without reading memory back. That is one XOR per
// element on the chain from one to the next (starting afresh at each word
// would add a second); a word's own toggles are then the change of the
// running value from the words before it. `held` marks the words that hold
// elements: the others take no change. Every toggle sets the word's last
// pixel, so the running value before a word also tells the colour carried
// into it (the parity of the elements before it): the words' pixels then
// depend on one another only through that value, one select a word.
void RowFiller::BuildByToggles(const std::uint32_t* e, std::size_t count, std::uint8_t* out) {
  std::uint64_t* t = toggles_.data();
  std::uint8_t* held = held_.data();
  const std::uint32_t end = outWidth_;
  // Elements at or past outWidth change only pixels that are not written.
  std::size_t used = count;
  if (clip_)
    while (used > 0 && e[used - 1] >= end) --used;
  std::uint64_t acc = 0;
#pragma GCC unroll 4
  for (std::size_t i = 0; i < used; ++i) {
    const std::uint32_t x = e[i];
    acc ^= kBlackFrom[x & 63];
    t[x >> 6] = acc;
    held[x >> 6] = 1;
  }
  std::uint64_t before = 0;  // the running value after the words so far
  // Word k's pixels; leaves it unmarked for the next line (a word's running
  // value counts only where it is marked). Selected by a mask: a branch on
  // the mark would follow the page (white gaps between letters).
  const auto pixels = [&](std::size_t k) {
    const std::uint64_t mark = std::uint64_t{0} - held[k];
    const std::uint64_t after = before ^ ((t[k] ^ before) & mark);
    const std::uint64_t carry = std::uint64_t{0} - ((before >> kLastPixelBit) & 1);
    const std::uint64_t v = after ^ before ^ carry;
    before = after;
    held[k] = 0;
    return v;
  };
  const std::size_t rowBytes = (std::size_t{end} + 7) / 8;
  const std::size_t last = toggles_.size() - 1;  // the row's last word
  for (std::size_t k = 0; k < last; ++k) {
    const std::uint64_t v = pixels(k);
    std::memcpy(out + 8 * k, &v, 8);
  }
  std::uint64_t v = pixels(last);
  if (end % 64 != 0) v &= ~kBlackFrom[end % 64];  // the pixels past outWidth white
  std::memcpy(out + 8 * last, &v, rowBytes - 8 * last);
}

}  // namespace g4
