// Reading the CALS text header into LOADINFO and a raster type (and dispatching bare tiled files).
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "host/records.h"
#include "host/status.h"

namespace Orbimatix::Kernel::Codecs {

// Raster types ReadCalsHeader reports.
inline constexpr std::int32_t kRasterType1 = 2;           // CALS Type 1, one G4 image at 2048
inline constexpr std::int32_t kRasterType2Header = 0;     // CALS Type 2, ODA stream at 2048
inline constexpr std::int32_t kRasterType2Bare = 1;       // CALS Type 2, ODA stream at 0

// Positions the stream itself (offset 0). A first byte 0xA0 hands over to
// the bare Type 2 path; otherwise records 1 to 11 are read, one 128-byte read
// each. Returns 1, -7 (short read, missing value, blank record before
// "notes") or -9 (unknown key in records 1 to 9, raster type not 1 or 2).
// A header with no rorient record leaves the upright bit (000,270) in Flags.
Status ReadCalsHeader(KernelCodecsRedirects& redirects, Stream* stream, LOADINFO& info, std::int32_t* rasterType);

// ORs at most one orientation bit into flags for the pair (line-progression
// angle, pel-path angle). A line progression of 0 or 180 is read as an
// absolute direction: (L - P) mod 360, when that is 90 or 270.
void SetOrientationFlag(std::int32_t lineProgression, std::int32_t pelPath, std::uint32_t& flags);

// Decimal digits, "[" and "]" skipped; any other byte, or a value beyond
// 32 bits, gives -1. An empty token gives 0.
std::int32_t ParseHeaderNumber(const char* token);

}  // namespace Orbimatix::Kernel::Codecs
