// One-bit rows (most significant bit first) spread to one byte per pixel, the form GDAL's Byte band gives.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace cals_gdal {

// Writes pixels firstPixel .. firstPixel + count - 1 of `bits` as 0 or 1,
// each `pixelSpacing` bytes after the one before.
void UnpackBits(const std::uint8_t* bits, int firstPixel, int count, std::uint8_t* out, std::ptrdiff_t pixelSpacing);

}  // namespace cals_gdal
