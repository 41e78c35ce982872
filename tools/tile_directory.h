// The tile directory of a tiled file as the tool reads it for check and salvage, and what is out of form in it.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/records.h"

namespace cals_tool {

struct TileEntry {
  enum class Kind { Coded, NullBackground, NullForeground };
  std::uint64_t offset = 0;  // file offset of the tile's G4 data
  std::uint32_t size = 0;    // 0: no coded data, the tile loads white
  bool negative = false;     // coded inverted (binary-header G4 raster)
  Kind kind = Kind::Coded;   // Type 2 tile type; null tiles carry no coded data
};

// Tiles in tile-number order (row by row from the top left), and the
// findings of reading them: `warnings` for what is out of form but loses
// nothing, `damage` for what loses or falsifies pixels, `notes` for what is
// in form but worth an archivist's knowing.
struct TileDirectory {
  std::vector<TileEntry> tiles;
  std::vector<std::string> notes;
  std::vector<std::string> warnings;
  std::vector<std::string> damage;
};

// The directory of a binary-header G4 raster file the codec identified as
// width x height, read as the codec's loader places its entries. Findings:
// entries naming a tile a second time (the earlier tile's data is lost, and
// a tile no entry names loads white), all-zero entries, tiles past the end
// of the file. None when the header or directory cannot be read whole (the
// load's own status says why).
std::optional<TileDirectory> ReadG4TiledDirectory(const std::string& path, std::int32_t width, std::int32_t height);

// The directory of a tiled file of the kind the codec identified (`info`:
// its host format and size); none for Type 1 and where it cannot be read.
std::optional<TileDirectory> ReadTileDirectory(const std::string& path, const Orbimatix::Kernel::FILEINFO& info);

// The directory of a CALS Type 2 file the codec identified as width x
// height (both forms), read by the Type 2 loader's own readers of the tile
// area. Findings: tile types other than 0, 1 and 2 (the load refuses them),
// null-background and null-foreground tiles (a note: in form, no coded
// data), tile headers that end before the last tile, tiles past the end of
// the file. None when the layout before the tile area cannot be read, or
// when it has no tile-type list and no tiles.
std::optional<TileDirectory> ReadType2Directory(const std::string& path, std::int32_t width, std::int32_t height);

// Adds a damage finding for each coded tile whose data reaches past the end
// of the file.
void FindTilesPastTheData(const std::string& path, TileDirectory& directory);

// "3, 17, 40" for at most 16 numbers, then "and N more".
std::string TileNumberList(const std::vector<std::uint32_t>& tiles);

}  // namespace cals_tool
