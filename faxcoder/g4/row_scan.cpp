// Finds changing elements 64 pixels at a time: a pixel differs from its left
// neighbour where the word XOR the word shifted right by one has a 1 bit.
// SPDX-License-Identifier: MIT
#include "faxcoder/g4/row_scan.h"

#include "faxcoder/g4/bits.h"

namespace g4 {
namespace {

// The number of 1 bits (without a popcount instruction in the baseline
// instruction set).
inline unsigned Ones(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555;
  x = (x & 0x3333333333333333) + ((x >> 2) & 0x3333333333333333);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0F;
  return static_cast<unsigned>((x * 0x0101010101010101) >> 56);
}

// Appends the changes within one 64-pixel word (pixel 0 in bit 63) whose
// left neighbour's colour is in bit 0 of `prev`. The changes are taken from
// the lowest bit up, last pixel first, and written backwards: clearing the
// lowest bit (t & (t - 1)) is then all that one step waits for.
inline std::uint32_t* WordChanges(std::uint64_t w, std::uint64_t prev, std::uint32_t base, std::uint32_t* out) {
  std::uint64_t t = w ^ ((w >> 1) | (prev << 63));
  std::uint32_t* const end = out + Ones(t);
  const std::uint32_t last = base + 63;
  for (std::uint32_t* p = end; t != 0; t &= t - 1) *--p = last - static_cast<std::uint32_t>(__builtin_ctzll(t));
  return end;
}

}  // namespace

std::size_t ScanRow(const std::uint8_t* row, std::uint32_t srcBits, bool invert, std::uint32_t width,
                    std::uint32_t* changes) {
  std::uint32_t* out = changes;
  const std::uint64_t flip = invert ? ~std::uint64_t{0} : 0;
  const std::size_t fullWords = srcBits / 64;
  std::uint64_t prev = 0;
  for (std::size_t k = 0; k < fullWords; ++k) {
    const std::uint64_t w = bits::LoadBE64(row + 8 * k) ^ flip;
    if (w != (prev ? ~std::uint64_t{0} : 0))  // a word of one colour, that of its left neighbour, has no change
      out = WordChanges(w, prev, static_cast<std::uint32_t>(64 * k), out);
    prev = w & 1;
  }
  const unsigned tailBits = srcBits % 64;
  if (tailBits != 0) {
    const std::size_t tailBytes = (tailBits + 7) / 8;
    const std::uint64_t keep = ~std::uint64_t{0} << (64 - tailBits);
    const std::uint64_t w = (bits::LoadBEPartial(row + 8 * fullWords, tailBytes) ^ flip) & keep;
    // The white padding past srcBits yields a change at srcBits after black.
    out = WordChanges(w, prev, static_cast<std::uint32_t>(64 * fullWords), out);
  } else if (prev != 0) {
    *out++ = srcBits;
  }
  // A change at srcBits == width is the line's end, no changing element.
  if (out != changes && out[-1] >= width) --out;
  return static_cast<std::size_t>(out - changes);
}

}  // namespace g4
