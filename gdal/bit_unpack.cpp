// UnpackBits: whole bytes through a 256-entry table of eight output bytes, the ragged ends pixel by pixel.
// SPDX-License-Identifier: MIT
#include "gdal/bit_unpack.h"

#include <array>
#include <cstring>

namespace cals_gdal {

namespace {

using EightPixels = std::array<std::uint8_t, 8>;

constexpr std::array<EightPixels, 256> MakeSpreadTable() {
  std::array<EightPixels, 256> table{};
  for (int v = 0; v < 256; ++v)
    for (int i = 0; i < 8; ++i) table[v][i] = static_cast<std::uint8_t>((v >> (7 - i)) & 1);
  return table;
}
constexpr std::array<EightPixels, 256> kSpread = MakeSpreadTable();

inline std::uint8_t Pixel(const std::uint8_t* bits, int x) { return (bits[x >> 3] >> (7 - (x & 7))) & 1; }

}  // namespace

void UnpackBits(const std::uint8_t* bits, int firstPixel, int count, std::uint8_t* out, std::ptrdiff_t pixelSpacing) {
  int x = firstPixel;
  const int end = firstPixel + count;
  if (pixelSpacing != 1) {
    for (; x < end; ++x, out += pixelSpacing) *out = Pixel(bits, x);
    return;
  }
  for (; x < end && (x & 7) != 0; ++x) *out++ = Pixel(bits, x);
  for (; x + 8 <= end; x += 8, out += 8) std::memcpy(out, kSpread[bits[x >> 3]].data(), 8);
  for (; x < end; ++x) *out++ = Pixel(bits, x);
}

}  // namespace cals_gdal
