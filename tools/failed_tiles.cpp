// Naming a tiled page's failed tiles: one-tile decodes by the coder's tiled operation, grouped by the coder's reason.
// SPDX-License-Identifier: MIT
#include "tools/failed_tiles.h"

#include <algorithm>
#include <map>

#include "host/status.h"
#include "host/tile_geometry.h"
#include "tools/file_bytes.h"

namespace cals_tool {

// Reads and decodes the coded tiles one by one in directory order, so one bad tile cannot hide
// another, then turns the failures into a single message. A map from status to tile numbers
// gathers them, and the reasons come out in ascending status order.
std::string FailedTiles(const CodecModule& codec, const std::string& path, const TileDirectory& directory,
                        std::int32_t width, std::int32_t height) {
  const std::uint64_t columns = K::TileGeometryFor(width, height).columns;
  // Failed tiles by the coder's status, in tile order within each.
  std::map<std::int32_t, std::vector<std::uint32_t>> failed;
  std::size_t failures = 0;
  for (std::uint32_t i = 0; i < directory.tiles.size(); ++i) {
    const TileEntry& tile = directory.tiles[i];
    // A skipped tile cannot fail, but it still counts in the total that the message states.
    if (tile.size == 0 || tile.kind != TileEntry::Kind::Coded) continue;
    std::vector<std::uint8_t> coded = ReadFileRange(path, static_cast<std::size_t>(tile.offset), tile.size);
    // This status stands when the read returns fewer bytes than the directory states; the decoder
    // is then not called.
    std::int32_t status = K::status::kFaxTileOutsideData;
    if (coded.size() == tile.size) {
      // Tiles run row by row: with 5 columns, tile 7 lies in column 2 of row 1, both from 0.
      const std::int64_t x = static_cast<std::int64_t>(i % columns) * K::kFaxTileSide;
      const std::int64_t y = static_cast<std::int64_t>(i / columns) * K::kFaxTileSide;
      // Tiles in the last column or row are cut to the page: 100 pixels left give a width of 100.
      status = codec.DecodeG4Tile(
          std::move(coded), static_cast<std::int32_t>(std::min<std::int64_t>(K::kFaxTileSide, width - x)),
          static_cast<std::int32_t>(std::min<std::int64_t>(K::kFaxTileSide, height - y)), tile.negative);
    }
    if (status == K::status::kSuccess) continue;
    failed[status].push_back(i);
    ++failures;
  }
  if (failures == 0) return {};
  std::vector<std::uint32_t> all;
  std::string reasons;
  for (const auto& [status, tiles] : failed) {
    all.insert(all.end(), tiles.begin(), tiles.end());
    reasons += (reasons.empty() ? "" : "; ") + std::string(K::StatusMessage(status));
    // With a single reason the closing list already names its tiles.
    if (failed.size() > 1) reasons += ": " + TileNumberList(tiles);
  }
  // The groups were joined by status: {2, 9} and {4} arrive as 2, 9, 4 and must become 2, 4, 9.
  std::sort(all.begin(), all.end());
  return (failures == 1 ? "tile " : "tiles ") + TileNumberList(all) + " of " + std::to_string(directory.tiles.size()) +
         " failed (" + reasons + ")";
}

}  // namespace cals_tool
