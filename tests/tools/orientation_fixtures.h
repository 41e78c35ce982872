// The eight CALS orientations: the pairs the codec writes, their TIFF Orientation, stored lines from an upright image.
// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <utility>

#include "tests/tools/bitmap_fixtures.h"

namespace cals_test {

// The CALS orientation pairs the codec writes for each ViewPerspective, and
// the TIFF Orientation that stores the same way.
struct Orientation {
  int viewPerspective, pelPath, lineProgression, tiff;
};
constexpr Orientation kOrientations[] = {{1, 0, 270, 1}, {2, 180, 90, 2}, {3, 180, 270, 3}, {4, 0, 90, 4},
                                         {5, 90, 90, 7}, {6, 270, 270, 6}, {7, 270, 90, 5}, {8, 90, 270, 8}};

// Stored rows of an upright image, straight from the angles: pixel x of
// line y sits at x steps along the pel path plus y steps along the line
// progression (angles counterclockwise, the image's y axis pointing down).
inline BitmapHandle StoredFromUpright(const BitmapHandle& up, int pel, int line) {
  auto step = [](int angle) -> std::pair<int, int> {
    switch ((angle % 360 + 360) % 360) {
      case 0: return {1, 0};
      case 90: return {0, -1};
      case 180: return {-1, 0};
      default: return {0, 1};
    }
  };
  const auto [px, py] = step(pel);
  const auto [lx, ly] = step(pel + line);
  const bool across = px != 0;  // lines run horizontally
  const int sw = across ? up.Width : up.Height, sh = across ? up.Height : up.Width;
  // Place the stored origin so that every pixel lands inside the image.
  const int ox = -std::min({0, px * (sw - 1), lx * (sh - 1), px * (sw - 1) + lx * (sh - 1)});
  const int oy = -std::min({0, py * (sw - 1), ly * (sh - 1), py * (sw - 1) + ly * (sh - 1)});
  BitmapHandle s;
  s.Allocate(sw, sh, 1);
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x) SetPixel(s, x, y, Pixel(up, ox + x * px + y * lx, oy + x * py + y * ly));
  return s;
}

}  // namespace cals_test
