// The tile directory of a binary G4 file: the per-tile tables for the fax coder, read from and written to the file.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

#include "host/records.h"
#include "host/status.h"

namespace Orbimatix::Kernel::Codecs {

// One entry per tile, in tile-number order. `offsets` count from the start
// of the coded data; `negative` holds 1 for a tile coded inverted. On save
// `offsets` stays empty: the coder reports no offsets for this format.
struct BinaryG4TileTables {
  std::vector<std::uint32_t> offsets;
  std::vector<std::uint32_t> sizes;
  ByteArray negative;
};

// Sizes the tables to exactly `tiles` entries of 0 (`offsets` only when
// `withOffsets`): 1, or -1 when the memory cannot be had.
Status AllocateTileTables(std::uint32_t tiles, bool withOffsets, BinaryG4TileTables& tables);

// Reads `tiles` entries from offset 128, one read each, into tables that
// AllocateTileTables sized. A slot no entry names keeps offset 0 and size 0,
// which the coder takes for a blank tile. 1; -7 when the directory ends early
// or an entry names a tile of `tiles` or more; -1 when memory runs out.
Status ReadBinaryG4Directory(KernelCodecsRedirects& io, Stream* stream, std::uint32_t tiles,
                             BinaryG4TileTables& tables);

// Writes `count` zero entries from the current position, one write each, to
// hold a table's place until it can be filled. 1, or -5.
Status ReserveBinaryG4Entries(KernelCodecsRedirects& io, Stream* stream, std::uint32_t count);

// Writes one entry per tile from offset 128, one write each, from the sizes
// and flags the coder reported. 1; -18 (before anything is written) when a
// size does not fit TileSize; -5 on a short write.
Status WriteBinaryG4Directory(KernelCodecsRedirects& io, Stream* stream, const BinaryG4TileTables& tables);

}  // namespace Orbimatix::Kernel::Codecs
