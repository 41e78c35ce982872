// Orientation bits of LOADINFO.Flags and the ViewPerspective each stands for.
// SPDX-License-Identifier: MIT
#pragma once

#include <array>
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

// Each orientation with a bit of its own, once: the bit, the ViewPerspective
// it stands for and the CALS angle pair (pel path, line progression, in
// degrees) that records it, in the order identify tests the bits (the first
// set one decides). 000,090 has no bit: ViewPerspective 4, also for no
// orientation at all.
inline constexpr std::int32_t kUnflaggedViewPerspective = 4;
// Rows stored top to bottom, each left to right: 000,270.
inline constexpr std::int32_t kUprightViewPerspective = 1;

struct StoredOrientation {
  std::uint32_t flag;
  std::int32_t viewPerspective;
  std::int32_t pelPath;
  std::int32_t lineProgression;
};
inline constexpr StoredOrientation kStoredOrientations[] = {
    {orientation::k000_270, kUprightViewPerspective, 0, 270},
    {orientation::k270_270, 6, 270, 270},
    {orientation::k180_270, 3, 180, 270},
    {orientation::k090_270, 8, 90, 270},
    {orientation::k090_090, 5, 90, 90},
    {orientation::k180_090, 2, 180, 90},
    {orientation::k270_090, 7, 270, 90},
};

struct RorientAngles {
  std::int32_t pelPath;
  std::int32_t lineProgression;
};
// The angle pair that records each ViewPerspective: kRorientAngles[v - 1]
// for v from 1 to 8.
inline constexpr std::array<RorientAngles, 8> kRorientAngles = [] {
  std::array<RorientAngles, 8> angles{};
  angles[kUnflaggedViewPerspective - 1] = {0, 90};
  for (const StoredOrientation& o : kStoredOrientations) angles[o.viewPerspective - 1] = {o.pelPath, o.lineProgression};
  return angles;
}();

// The TIFF Orientation (and EXIF's, the same numbers) that stores lines the
// way ViewPerspective v does: kTiffOrientationOfView[v - 1] for v from 1 to
// 8. The two numberings differ only where rows run along columns (5 and 7).
inline constexpr std::array<std::int32_t, 8> kTiffOrientationOfView = {1, 2, 3, 4, 7, 6, 5, 8};

constexpr std::int32_t ViewPerspectiveFromFlags(std::uint32_t flags) {
  for (const StoredOrientation& o : kStoredOrientations)
    if (flags & o.flag) return o.viewPerspective;
  return kUnflaggedViewPerspective;
}

}  // namespace Orbimatix::Kernel
