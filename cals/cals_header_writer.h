// Writing the 2048-byte CALS text header for a bitmap being saved.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "host/records.h"
#include "host/status.h"

namespace Orbimatix::Kernel::Codecs {

inline constexpr std::int32_t kHeaderModeType2 = 0;  // "rtype: 2", then the ODA layout prefix
inline constexpr std::int32_t kHeaderModeType1 = 2;  // "rtype: 1"

// Largest width or height the six-digit rpelcnt field can state.
inline constexpr std::int32_t kCalsMaxDimension = 99999;

// Sixteen writes of 128 bytes. Mode 2 writes a Type 1 header; mode 0 a Type 2
// header and continues with WriteOdaLayoutPrefix, which stores the position
// after the layout's first 299 bytes in *position when it is given. Returns
// 1, -5 (short write), -13 (mode, or ViewPerspective outside 1 to 8), or
// -17 before anything is written when the bitmap's width or height is
// negative or above 99999.
Status WriteCalsHeader(Stream* stream, SAVEDISPATCH& save, std::uint32_t* position, std::int32_t mode);

// The angle pair written for a ViewPerspective; -13 outside 1 to 8.
std::int32_t RorientFromViewPerspective(std::int32_t viewPerspective, std::int32_t& lineProgression,
                                        std::int32_t& pelPath);

// Five decimal characters, no terminator; returns 5.
std::int32_t FormatFiveDigits(std::int32_t value, char* destination);

// The resolution step written for a horizontal resolution (signed compare):
// 200, 240, 300, 400, 600 or 1200, the nearest, ties to the lower one.
// Inline, so that the Type 2 layout readers' library needs no writer.
constexpr std::int32_t CalsDensityStep(std::int32_t r) {
  if (r <= 220) return 200;
  if (r <= 270) return 240;
  if (r <= 350) return 300;
  if (r <= 500) return 400;
  if (r <= 900) return 600;
  return 1200;
}

}  // namespace Orbimatix::Kernel::Codecs
