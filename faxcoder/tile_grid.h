// Geometry of the 512 x 512 tile grid over an image: counts, and where tile i lies, clipped to the image.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "host/tile_geometry.h"

namespace Orbimatix::Kernel::FaxCoder {

inline constexpr std::uint32_t kTileSide = kFaxTileSide;

// The part of a tile inside the image, in pixels.
struct TileArea {
  std::uint32_t x = 0, y = 0;           // top left corner in the image
  std::uint32_t width = 0, height = 0;  // 1..512 each; less than 512 at the right or bottom edge
};

// Tiles are numbered row by row from the top left. Width and height are at
// least 1 and below 2^31, so columns x rows stays below 2^44: the count is
// 64-bit, and callers compare it with their 32-bit directory sizes.
struct TileGrid {
  std::uint32_t width, height;
  std::uint32_t columns, rows;

  TileGrid(std::uint32_t w, std::uint32_t h)
      : width(w),
        height(h),
        columns(static_cast<std::uint32_t>(TileGeometryFor(w, h).columns)),
        rows(static_cast<std::uint32_t>(TileGeometryFor(w, h).rows)) {}

  std::uint64_t Count() const { return std::uint64_t{columns} * rows; }

  TileArea Area(std::uint32_t index) const {
    TileArea a;
    a.x = index % columns * kTileSide;
    a.y = index / columns * kTileSide;
    a.width = width - a.x < kTileSide ? width - a.x : kTileSide;
    a.height = height - a.y < kTileSide ? height - a.y : kTileSide;
    return a;
  }

  // True for the last tile of a row of tiles: the lines above this row's
  // bottom are complete once it and all tiles before it are.
  bool EndsRow(std::uint32_t index) const { return index % columns == columns - 1; }
  std::uint32_t LinesThrough(std::uint32_t index) const {
    const std::uint64_t bottom = (std::uint64_t{index / columns} + 1) * kTileSide;
    return bottom < height ? static_cast<std::uint32_t>(bottom) : height;
  }
};

}  // namespace Orbimatix::Kernel::FaxCoder
