// The 512 x 512 tile grid of the tiled formats and the fax coder: the side FAXTILEINFO states, columns, rows, count.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace Orbimatix::Kernel {

// FAXTILEINFO's uWidth and uHeight: every tiled file and every tiled coder
// call has tiles of this side.
inline constexpr std::uint32_t kFaxTileSide = 512;

// Tiles are numbered row by row from the top left; the last column and row
// may reach past the image.
struct TileGeometry {
  std::uint64_t columns = 0;
  std::uint64_t rows = 0;
  constexpr std::uint64_t Tiles() const { return columns * rows; }
};

// Columns and rows for an image; a width or height below 1 gives none.
// Computed in 64 bits, so no 32-bit size overflows.
constexpr TileGeometry TileGeometryFor(std::int64_t width, std::int64_t height) {
  if (width < 1 || height < 1) return {};
  return {static_cast<std::uint64_t>((width + kFaxTileSide - 1) / kFaxTileSide),
          static_cast<std::uint64_t>((height + kFaxTileSide - 1) / kFaxTileSide)};
}

}  // namespace Orbimatix::Kernel
