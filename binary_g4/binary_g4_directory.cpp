// Reading the binary G4 tile directory into per-tile tables, and writing it back from the coder's report.
// SPDX-License-Identifier: MIT
#include "binary_g4/binary_g4_directory.h"

#include <algorithm>
#include <new>
#include <vector>

#include "binary_g4/binary_g4_layout.h"
#include "binary_g4/binary_g4_slots.h"
#include "binary_g4/binary_g4_tile_entry.h"
#include "common/byte_order.h"

namespace Orbimatix::Kernel::Codecs {

Status AllocateTileTables(std::uint32_t tiles, bool withOffsets, BinaryG4TileTables& tables) {
  try {
    if (withOffsets) tables.offsets.assign(tiles, 0);
    tables.sizes.assign(tiles, 0);
    tables.negative.assign(tiles, 0);
  } catch (const std::bad_alloc&) {
    tables = BinaryG4TileTables{};
    return status::kNoMemory;
  }
  return status::kSuccess;
}

Status ReadBinaryG4Directory(KernelCodecsRedirects& io, Stream* stream, std::uint32_t tiles,
                             BinaryG4TileTables& tables) {
  std::vector<bool> placed;
  try {
    placed.assign(tiles, false);
  } catch (const std::bad_alloc&) {
    return status::kNoMemory;
  }
  BinaryG4SlotPlacer placer(tiles, placed);
  io.Seek(stream, kBinaryG4DirectoryOffset, kSeekBegin);  // a failed seek shows as a short read
  // At most 65535 sizes of at most 65535 bytes: the sum fits 32 bits.
  std::uint32_t dataOffset = 0;
  for (std::uint32_t k = 0; k < tiles; ++k) {
    BinaryG4TileEntry entry{};
    if (io.Read(stream, &entry, sizeof entry) != sizeof entry) return status::kReadFailed;
    if (entry.TileIndex >= tiles) return status::kReadFailed;
    const std::uint32_t slot = placer.SlotFor(k, entry.TileIndex);
    const std::uint16_t size = byte_order::Little(entry.TileSize);
    tables.offsets[slot] = dataOffset;
    tables.sizes[slot] = size;
    tables.negative[slot] = entry.TileFlags == kBinaryG4NegativeTile ? 1 : 0;
    dataOffset += size;
  }
  return status::kSuccess;
}

Status ReserveBinaryG4Entries(KernelCodecsRedirects& io, Stream* stream, std::uint32_t count) {
  const BinaryG4TileEntry blank{};
  for (std::uint32_t i = 0; i < count; ++i)
    if (io.Write(stream, &blank, sizeof blank) != sizeof blank) return status::kWriteFailed;
  return status::kSuccess;
}

Status WriteBinaryG4Directory(KernelCodecsRedirects& io, Stream* stream, const BinaryG4TileTables& tables) {
  // A longer tile would be recorded by its low 16 bits and load back wrong.
  if (std::any_of(tables.sizes.begin(), tables.sizes.end(), [](std::uint32_t s) { return s > kBinaryG4MaxTileSize; }))
    return status::kTileTooLarge;
  const auto tiles = static_cast<std::uint32_t>(tables.sizes.size());
  const bool numbered = tiles <= kBinaryG4MaxNumberedTiles;
  io.Seek(stream, kBinaryG4DirectoryOffset, kSeekBegin);  // a failed seek shows as entries at the wrong place
  for (std::uint32_t i = 0; i < tiles; ++i) {
    BinaryG4TileEntry entry{};
    entry.TileIndex = numbered ? static_cast<std::uint8_t>(i) : 0;
    entry.TileFlags = tables.negative[i] != 0 ? kBinaryG4NegativeTile : 0;
    entry.TileSize = byte_order::Little(static_cast<std::uint16_t>(tables.sizes[i]));
    if (io.Write(stream, &entry, sizeof entry) != sizeof entry) return status::kWriteFailed;
  }
  return status::kSuccess;
}

}  // namespace Orbimatix::Kernel::Codecs
