// One PNG scanline of a 1-bit page: filter type None or Up, chosen per row by what the row holds.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace cals_tool {

// Writes the scanline of bitmap row `row` (rowBytes bytes, 1 = black, MSB
// first) into `out` (1 + rowBytes bytes): the filter type byte, then the
// row as PNG gray stores it (0 = black) with the bits past the width white
// (`lastByteMask` keeps those inside it). `above` is the bitmap row before
// it, or null for the first row. The filter is Up when fewer bytes differ
// from the row above than are not white, or none does (a ruled drawing's
// rows, the strokes of a glyph carried down, a blank row under a blank
// one), else None (text whose row brings new strokes): measured on the bundled pages at libdeflate's
// level 6, the drawing 44 % smaller than with None everywhere, the 300 dpi
// page 0.4 % smaller, the 200 dpi page 0.2 % larger.
void FillScanline(const std::uint8_t* row, const std::uint8_t* above, std::size_t rowBytes, std::uint8_t lastByteMask,
                  std::uint8_t* out);

}  // namespace cals_tool
