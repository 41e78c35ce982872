// Host format ids of the three formats and of a fax coder decode.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace Orbimatix::Kernel::formats {

inline constexpr std::int32_t kCalsType1 = 50;      // CALS raster Type 1
inline constexpr std::int32_t kBinaryG4 = 129;      // binary-header G4 raster
inline constexpr std::int32_t kCalsType2 = 130;     // CALS raster Type 2, tiled
inline constexpr std::int32_t kFaxDecode = 70;      // LOADINFO.Format of every decode by the fax coder

}  // namespace Orbimatix::Kernel::formats
