// Finds changing elements 64 pixels at a time: a pixel differs from its left
// neighbour where the word XOR the word shifted right by one has a 1 bit.
// SPDX-License-Identifier: MIT
#include "faxcoder/g4/row_scan.h"

#include <cstring>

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

// The changes of a word (pixel 0 in bit 63) whose left neighbour's colour is
// in bit 0 of `prev`: a 1 bit at each.
inline std::uint64_t ChangeMask(std::uint64_t w, std::uint64_t prev) { return w ^ ((w >> 1) | (prev << 63)); }

// Appends the changes of a mask one bit at a time. They are taken from the
// lowest bit up, last pixel first, and written backwards: clearing the
// lowest bit (t & (t - 1)) is then all that one step waits for. The loop's
// end is a branch on the pixels, taken once per word.
inline std::uint32_t* SparseChanges(std::uint64_t t, unsigned ones, std::uint32_t base, std::uint32_t* out) {
  std::uint32_t* const end = out + ones;
  const std::uint32_t last = base + 63;
  for (std::uint32_t* p = end; t != 0; t &= t - 1) *--p = last - static_cast<std::uint32_t>(__builtin_ctzll(t));
  return end;
}

// For each byte of a change mask, the offsets of its changes from the pixel
// of its bit 7, in increasing order, then zeros; and their number.
struct ByteChangeTable {
  std::uint32_t offsets[256][8];
  std::uint8_t count[256];
};

consteval ByteChangeTable BuildByteChangeTable() {
  ByteChangeTable t{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    unsigned n = 0;
    for (unsigned bit = 0; bit < 8; ++bit)
      if (byte & (0x80u >> bit)) t.offsets[byte][n++] = bit;
    t.count[byte] = static_cast<std::uint8_t>(n);
  }
  return t;
}

// 8 KiB of offsets: the scan of a dense row keeps them in the first-level cache.
alignas(64) constexpr ByteChangeTable kByteChanges = BuildByteChangeTable();

using FourElements = std::uint32_t __attribute__((vector_size(16)));

// Appends the changes of a mask a byte at a time, with no branch on the
// pixels: each byte's eight offsets are written whole and the pointer moves
// on by its count. The writes stay below index base + 64: the row's change
// number j lies at pixel j or later, so the step for pixels base + 8k on
// starts at index base + 8k at most.
inline std::uint32_t* DenseChanges(std::uint64_t t, std::uint32_t base, std::uint32_t* out) {
  FourElements first = {base, base, base, base};
#pragma GCC unroll 8
  for (unsigned k = 0; k < 8; ++k, t <<= 8) {
    const unsigned byte = static_cast<unsigned>(t >> 56);
    FourElements low, high;
    std::memcpy(&low, &kByteChanges.offsets[byte][0], sizeof low);
    std::memcpy(&high, &kByteChanges.offsets[byte][4], sizeof high);
    low += first;
    high += first;
    std::memcpy(out, &low, sizeof low);
    std::memcpy(out + 4, &high, sizeof high);
    out += kByteChanges.count[byte];
    first += 8;
  }
  return out;
}

// From this many changes in a word on, the byte-wise scan is the faster: the
// bit loop's exit, a branch mispredicted about once per word, then costs
// more than the byte-wise scan's eight fixed steps (measured on text,
// drawings and noise).
constexpr unsigned kDenseFrom = 4;

}  // namespace

std::size_t ScanRow(const std::uint8_t* row, std::uint32_t srcBits, bool invert, std::uint32_t width,
                    std::uint32_t* changes) {
  std::uint32_t* out = changes;
  const std::uint64_t flip = invert ? ~std::uint64_t{0} : 0;
  const std::size_t fullWords = srcBits / 64;
  std::uint64_t prev = 0;
  for (std::size_t k = 0; k < fullWords; ++k) {
    const std::uint64_t w = bits::LoadBE64(row + 8 * k) ^ flip;
    if (w != (prev ? ~std::uint64_t{0} : 0)) {  // a word of one colour, that of its left neighbour, has no change
      const std::uint64_t t = ChangeMask(w, prev);
      const unsigned ones = Ones(t);
      const auto base = static_cast<std::uint32_t>(64 * k);
      out = ones >= kDenseFrom ? DenseChanges(t, base, out) : SparseChanges(t, ones, base, out);
    }
    prev = w & 1;
  }
  const unsigned tailBits = srcBits % 64;
  if (tailBits != 0) {
    const std::size_t tailBytes = (tailBits + 7) / 8;
    const std::uint64_t keep = ~std::uint64_t{0} << (64 - tailBits);
    const std::uint64_t w = (bits::LoadBEPartial(row + 8 * fullWords, tailBytes) ^ flip) & keep;
    // The white padding past srcBits yields a change at srcBits after black.
    // The tail is scanned bit by bit: its pixel positions may pass the
    // width, and with them the dense scan's writes.
    const std::uint64_t t = ChangeMask(w, prev);
    out = SparseChanges(t, Ones(t), static_cast<std::uint32_t>(64 * fullWords), out);
  } else if (prev != 0) {
    *out++ = srcBits;
  }
  // A change at srcBits == width is the line's end, no changing element.
  if (out != changes && out[-1] >= width) --out;
  return static_cast<std::size_t>(out - changes);
}

}  // namespace g4
