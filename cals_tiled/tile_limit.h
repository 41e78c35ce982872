// How many tiles a Type 2 file may have: at least one, and no more than the readers count.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "host/tile_geometry.h"

namespace Orbimatix::Kernel::Codecs {

// Tile counts travel as unsigned 16-bit numbers in the Type 2 readers.
inline constexpr std::uint64_t kType2MaxTiles = 65535;

constexpr bool Type2CanTile(const TileGeometry& geometry) {
  return geometry.Tiles() >= 1 && geometry.Tiles() <= kType2MaxTiles;
}

}  // namespace Orbimatix::Kernel::Codecs
