// Fast operations on 1-bit rows (MSB first): byte bit reversal, padding masks, row mirroring.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace cals_tool {

// Bytes holding `width` pixels: (width + 7) / 8.
constexpr std::size_t PackedRowBytes(std::int64_t width) { return static_cast<std::size_t>((width + 7) / 8); }

// Mask of the pixels of the last byte of a row that lie inside the width.
constexpr std::uint8_t LastByteMask(std::int64_t width) {
  const int used = static_cast<int>(width % 8);
  return used == 0 ? 0xFF : static_cast<std::uint8_t>(0xFF00 >> used);
}

std::uint8_t ReverseBits(std::uint8_t b);
// ReverseBits on each of `count` bytes in place, eight bytes a step (a TIFF
// strip stored least significant bit first).
void ReverseBitsOfBytes(std::uint8_t* p, std::size_t count);

// Writes the `width` pixels of `src` mirrored (pixel x goes to width-1-x)
// into `dst`; both hold PackedRowBytes(width) bytes, and do not overlap. The
// bits of `dst` past the width are cleared; those of `src` are ignored.
void MirrorRow(const std::uint8_t* src, std::uint8_t* dst, std::int64_t width);

// Transposes an 8 x 8 block: in[i] is row i (MSB = column 0); out[j]
// becomes column j read top to bottom (MSB = row 0).
void Transpose8x8(const std::uint8_t in[8], std::uint8_t out[8]);

// Moves `bytes` bytes from `from` to `to`, each inverted, in one pass of
// 8-byte words (a memmove and an inversion after it would take two passes).
// The ranges may overlap either way.
void MoveInverted(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes);

// Inverts `count` bytes in place.
void InvertBytes(std::uint8_t* p, std::size_t count);

}  // namespace cals_tool
