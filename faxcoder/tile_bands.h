// How a tiled load shares its work: bands of whole tile rows, cut into column pieces only when bands are too few.
// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstdint>

#include "faxcoder/tile_grid.h"

namespace Orbimatix::Kernel::FaxCoder {

// A band is one row of tiles: 512 lines of the bitmap that no other band
// writes, so the thread that takes it touches that memory first and alone.
// With more than one thread and fewer than two bands per thread, each band is cut into `pieces`
// runs of adjacent tiles (columns permitting), so that all threads work.
// Units are numbered band by band and piece by piece from the left: in
// unit order, the tiles come in tile order.
struct TileBands {
  std::uint32_t columns = 1, rows = 1;
  std::uint32_t pieces = 1;           // units per band, 1..columns
  std::uint32_t columnsPerPiece = 1;  // the last piece of a band may have fewer

  // `threads`: the threads of the run, 1 or more.
  TileBands(const TileGrid& grid, unsigned threads) : columns(grid.columns), rows(grid.rows) {
    const std::uint64_t wanted = std::uint64_t{2} * threads;
    if (threads > 1 && rows < wanted) {
      const std::uint64_t perBand = (wanted + rows - 1) / rows;
      columnsPerPiece = static_cast<std::uint32_t>((columns + perBand - 1) / perBand);
      pieces = (columns + columnsPerPiece - 1) / columnsPerPiece;
    } else {
      columnsPerPiece = columns;
    }
  }

  std::uint64_t Units() const { return std::uint64_t{rows} * pieces; }
  std::uint32_t Band(std::uint64_t unit) const { return static_cast<std::uint32_t>(unit / pieces); }
  bool WholeBand() const { return pieces == 1; }
  bool EndsBand(std::uint64_t unit) const { return unit % pieces == pieces - 1; }

  // Tiles [first, last) of the unit.
  std::uint32_t FirstTile(std::uint64_t unit) const {
    return static_cast<std::uint32_t>(Band(unit) * std::uint64_t{columns} + unit % pieces * columnsPerPiece);
  }
  std::uint32_t EndTile(std::uint64_t unit) const {
    const std::uint64_t end = unit % pieces * columnsPerPiece + columnsPerPiece;
    return static_cast<std::uint32_t>(Band(unit) * std::uint64_t{columns} + std::min<std::uint64_t>(end, columns));
  }
};

}  // namespace Orbimatix::Kernel::FaxCoder
