// One 4-byte entry of the binary-header G4 tile directory.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace Orbimatix::Kernel::Codecs {

// Byte layout, one entry per tile, directory at file offset 128:
//
//   0  u8      TileIndex   tile number, low 8 bits; 0 in files of more than 252 tiles
//   1  u8      TileFlags   0x80: the tile is coded inverted (negative compression)
//   2  u16 LE  TileSize    coded length in bytes
//
// A tile's data starts at DataOffset plus the sizes of all entries before it.
#pragma pack(push, 1)
struct BinaryG4TileEntry {
  std::uint8_t TileIndex;
  std::uint8_t TileFlags;
  std::uint16_t TileSize;  // stored little-endian
};
#pragma pack(pop)
static_assert(sizeof(BinaryG4TileEntry) == 4, "a directory entry is 4 bytes on disk");

// Only this exact byte marks a tile as negative on read; the writer stores it
// for every tile the coder flagged.
inline constexpr std::uint8_t kBinaryG4NegativeTile = 0x80;

// The largest coded length TileSize can hold.
inline constexpr std::uint32_t kBinaryG4MaxTileSize = 0xFFFF;

}  // namespace Orbimatix::Kernel::Codecs
