// Orientation bits of LOADINFO.Flags and the ViewPerspective each stands for.
#pragma once

#include <cstdint>

namespace Orbimatix::Kernel {

// One bit per stored orientation, named by the CALS angle pair
// (pel path, line progression) that sets it.
namespace orientation {
inline constexpr std::uint32_t k000_270 = 0x1;
inline constexpr std::uint32_t k270_270 = 0x10;
inline constexpr std::uint32_t k090_270 = 0x20;
inline constexpr std::uint32_t k180_270 = 0x80;
inline constexpr std::uint32_t k090_090 = 0x100;
inline constexpr std::uint32_t k180_090 = 0x200;
inline constexpr std::uint32_t k270_090 = 0x400;
}  // namespace orientation

// The CALS angle pair (pel path, line progression) in degrees that records
// each ViewPerspective: kRorientAngles[v - 1] for v from 1 to 8.
struct RorientAngles {
  std::int32_t pelPath;
  std::int32_t lineProgression;
};
inline constexpr RorientAngles kRorientAngles[8] = {{0, 270},  {180, 90}, {180, 270}, {0, 90},
                                                    {90, 90},  {270, 270}, {270, 90}, {90, 270}};

// The bits are tested in this order and the first set one decides; no bit
// (000,090 or no orientation at all) gives 4.
constexpr std::int32_t ViewPerspectiveFromFlags(std::uint32_t flags) {
  using namespace orientation;
  if (flags & k000_270) return 1;
  if (flags & k270_270) return 6;
  if (flags & k180_270) return 3;
  if (flags & k090_270) return 8;
  if (flags & k090_090) return 5;
  if (flags & k180_090) return 2;
  if (flags & k270_090) return 7;
  return 4;
}

}  // namespace Orbimatix::Kernel
