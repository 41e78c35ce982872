// Bit reversal by table, row mirroring by whole bytes plus one shift, 8 x 8 transposes by masks.
// SPDX-License-Identifier: MIT
#include "tools/bit_ops.h"

#include <array>
#include <cstring>

namespace cals_tool {
namespace {
constexpr std::array<std::uint8_t, 256> MakeReverseTable() {
  std::array<std::uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    int r = 0;
    for (int b = 0; b < 8; ++b)
      if (i & (1 << b)) r |= 0x80 >> b;
    t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(r);
  }
  return t;
}
constexpr std::array<std::uint8_t, 256> kReverse = MakeReverseTable();
}  // namespace

std::uint8_t ReverseBits(std::uint8_t b) { return kReverse[b]; }

void ReverseBitsOfBytes(std::uint8_t* p, std::size_t count) {
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    // Within each byte: halves swapped, then pairs in each half, then bits in each pair.
    w = (w & 0xF0F0F0F0F0F0F0F0u) >> 4 | (w & 0x0F0F0F0F0F0F0F0Fu) << 4;
    w = (w & 0xCCCCCCCCCCCCCCCCu) >> 2 | (w & 0x3333333333333333u) << 2;
    w = (w & 0xAAAAAAAAAAAAAAAAu) >> 1 | (w & 0x5555555555555555u) << 1;
    std::memcpy(p + i, &w, 8);
  }
  for (; i < count; ++i) p[i] = kReverse[p[i]];
}

void MirrorRow(const std::uint8_t* src, std::uint8_t* dst, std::int64_t width) {
  const std::size_t n = PackedRowBytes(width);
  if (n == 0) return;
  // Reversing whole bytes puts the row's padding bits at the front; shifting
  // the row left by their count brings pixel width-1 to bit 0 of byte 0.
  const int shift = static_cast<int>(n * 8 - static_cast<std::size_t>(width));
  const std::uint8_t lastMask = LastByteMask(width);
  auto rev = [&](std::size_t i) -> unsigned {
    const std::size_t s = n - 1 - i;
    const std::uint8_t b = s == n - 1 ? static_cast<std::uint8_t>(src[s] & lastMask) : src[s];
    return kReverse[b];
  };
  if (shift == 0) {
    for (std::size_t i = 0; i < n; ++i) dst[i] = static_cast<std::uint8_t>(rev(i));
    return;
  }
  unsigned cur = rev(0);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const unsigned next = rev(i + 1);
    dst[i] = static_cast<std::uint8_t>((cur << shift) | (next >> (8 - shift)));
    cur = next;
  }
  dst[n - 1] = static_cast<std::uint8_t>(cur << shift);
}

void Transpose8x8(const std::uint8_t in[8], std::uint8_t out[8]) {
  std::uint64_t x = 0;
  for (int i = 0; i < 8; ++i) x = (x << 8) | in[i];
  std::uint64_t t;
  t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
  x = x ^ t ^ (t << 7);
  t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
  x = x ^ t ^ (t << 14);
  t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
  x = x ^ t ^ (t << 28);
  for (int i = 7; i >= 0; --i) {
    out[i] = static_cast<std::uint8_t>(x & 0xFF);
    x >>= 8;
  }
}

// Each word is loaded before any store that could reach it: front to back
// when `to` lies below `from`, back to front when above.
void MoveInverted(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes) {
  constexpr std::size_t kWord = sizeof(std::uint64_t);
  std::uint64_t word;
  if (to <= from) {
    std::size_t i = 0;
    for (; i + kWord <= bytes; i += kWord) {
      std::memcpy(&word, from + i, kWord);
      word = ~word;
      std::memcpy(to + i, &word, kWord);
    }
    for (; i < bytes; ++i) to[i] = static_cast<std::uint8_t>(~from[i]);
  } else {
    std::size_t left = bytes;
    for (; left >= kWord; left -= kWord) {
      std::memcpy(&word, from + left - kWord, kWord);
      word = ~word;
      std::memcpy(to + left - kWord, &word, kWord);
    }
    for (; left > 0; --left) to[left - 1] = static_cast<std::uint8_t>(~from[left - 1]);
  }
}

void InvertBytes(std::uint8_t* p, std::size_t count) { MoveInverted(p, p, count); }

}  // namespace cals_tool
