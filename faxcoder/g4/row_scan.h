// Encoder side: finds the changing elements of a line of packed pixels.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace g4 {

// Writes to `changes` the positions x < width where a line's colour differs
// from that of x - 1 (x = 0: from white), in increasing order, and returns
// their number (at most width). Pixels 0..srcBits-1 come from `row` (packed,
// most significant bit first, 1 = black; inverted if `invert`), the rest up
// to `width` are white. Reads row[0, (srcBits + 7) / 8) only; srcBits <= width.
// `changes` holds width + 1 elements: any past the returned number may be
// overwritten with scratch values.
std::size_t ScanRow(const std::uint8_t* row, std::uint32_t srcBits, bool invert, std::uint32_t width,
                    std::uint32_t* changes);

}  // namespace g4
