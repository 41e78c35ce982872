// Reading a GDAL band as bilevel pixels: which source values are black, which white, and which are neither.
// SPDX-License-Identifier: MIT
#pragma once

#include <gdal_priv.h>

#include <array>
#include <cstdint>
#include <string>

#include "host/bitmap.h"

namespace cals_gdal {

// A value's meaning: white, black, or not a bilevel pixel.
enum class Pel : std::uint8_t { White, Black, Neither };

// For each Byte value of `band`: with a colour table, the entries that are
// pure black or pure white (alpha ignored) mean that, every other entry is
// Neither; without one the band is gray from 0 (black) to its maximum,
// 2^NBITS - 1 or 255, which is white, and values between are Neither.
std::array<Pel, 256> BilevelMeaning(GDALRasterBand& band);

// Fills the bitmap (already allocated, at least as wide as the band) with
// the band's pixels, 1 for black; columns beyond the band stay white.
// Returns an empty string, or why it could not (a value that is Neither, a
// read error, a cancel).
std::string ReadBilevel(GDALRasterBand& band, const std::array<Pel, 256>& meaning,
                        Orbimatix::Kernel::BitmapHandle& bitmap, GDALProgressFunc progress, void* progressData);

}  // namespace cals_gdal
