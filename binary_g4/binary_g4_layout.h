// File layout of the binary-header G4 raster: the fixed block, the directory kinds and the tile count.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "host/tile_geometry.h"

namespace Orbimatix::Kernel::Codecs {

// Offset 0: the 41-byte header, then zero bytes up to 128, where the tile
// directory starts; the auxiliary table follows the directory and the coded
// tiles start at DataOffset.
inline constexpr std::uint32_t kBinaryG4HeaderSize = 41;
inline constexpr std::uint32_t kBinaryG4FixedBlockSize = 128;
inline constexpr std::uint32_t kBinaryG4PaddingSize = kBinaryG4FixedBlockSize - kBinaryG4HeaderSize;  // 87
inline constexpr std::uint32_t kBinaryG4DirectoryOffset = kBinaryG4FixedBlockSize;
inline constexpr std::uint32_t kBinaryG4EntrySize = 4;

// Up to this many tiles the directory entries carry their tile numbers
// (DirectoryKind 4); beyond it every entry carries 0 (DirectoryKind 6).
inline constexpr std::uint32_t kBinaryG4MaxNumberedTiles = 252;
inline constexpr std::uint8_t kBinaryG4DirectoryNumbered = 4;
inline constexpr std::uint8_t kBinaryG4DirectoryPositional = 6;

// Where the coded tiles start: without an auxiliary table the stored
// DataOffset is not trusted, and the data follows the directory directly.
constexpr std::uint32_t BinaryG4TileDataOffset(std::uint8_t auxTileCount, std::uint32_t dataOffset,
                                               std::uint32_t tiles) {
  return auxTileCount == 0 ? kBinaryG4DirectoryOffset + kBinaryG4EntrySize * tiles : dataOffset;
}

// Tile rows times tile columns, kept in 16 bits as the format counts them.
// A header that decodes describes at most 128 x 128 tiles, and the save
// refuses larger bitmaps, so the wrap never shows in practice.
constexpr std::uint16_t BinaryG4TileCount(std::uint32_t width, std::uint32_t height) {
  return static_cast<std::uint16_t>(TileGeometryFor(width, height).Tiles());
}

}  // namespace Orbimatix::Kernel::Codecs
