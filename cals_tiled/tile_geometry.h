// Tile geometry of the tiled formats: 512 x 512 tiles, counted row by row, and the count the readers accept.
#pragma once

#include <cstdint>

namespace Orbimatix::Kernel::Codecs {

inline constexpr std::uint32_t kTileSide = 512;
// Tile counts travel as unsigned 16-bit numbers in the Type 2 readers.
inline constexpr std::uint64_t kMaxTiles = 65535;

struct TileGeometry {
  std::uint64_t columns = 0;
  std::uint64_t rows = 0;
  std::uint64_t Tiles() const { return columns * rows; }
  // At least one tile, and no more than the readers take.
  bool Usable() const { return Tiles() >= 1 && Tiles() <= kMaxTiles; }
};

// Columns and rows for an image; a width or height below 1 gives none.
// Computed in 64 bits, so no 32-bit size overflows.
constexpr TileGeometry TileGeometryFor(std::int64_t width, std::int64_t height) {
  if (width < 1 || height < 1) return {};
  return {static_cast<std::uint64_t>((width + kTileSide - 1) / kTileSide),
          static_cast<std::uint64_t>((height + kTileSide - 1) / kTileSide)};
}

}  // namespace Orbimatix::Kernel::Codecs
