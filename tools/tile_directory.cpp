// Reading the binary G4 tile directory byte by byte for `cals check` and salvage, with what is out of form in it.
// SPDX-License-Identifier: MIT
#include "tools/tile_directory.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "binary_g4/binary_g4_header.h"
#include "binary_g4/binary_g4_layout.h"
#include "binary_g4/binary_g4_slots.h"
#include "binary_g4/binary_g4_tile_entry.h"
#include "common/byte_order.h"
#include "tools/file_bytes.h"
#include "tools/file_kind.h"

namespace cals_tool {

namespace C = Orbimatix::Kernel::Codecs;
namespace byte_order = Orbimatix::Kernel::Codecs::byte_order;

namespace {
// Tile numbers are listed in full up to this many; the rest are counted.
constexpr std::size_t kListedTiles = 16;
// Entry numbers start at 0, so -1 can mark a slot that no directory entry has claimed yet.
constexpr std::int32_t kNoEntry = -1;

std::string Plural(std::size_t n, const char* one, const char* many) { return n == 1 ? one : many; }
}  // namespace

// Adds one damage message for each tile whose bytes run past the end of the file. The tiles'
// offsets and sizes must be filled in before the call.
void FindTilesPastTheData(const std::string& path, TileDirectory& directory) {
  std::error_code error;
  const std::uintmax_t fileSize = std::filesystem::file_size(path, error);
  // With no file size there is nothing to compare against, so the directory is left as it was and
  // nothing is thrown.
  if (error) return;
  for (std::uint32_t i = 0; i < directory.tiles.size(); ++i) {
    const TileEntry& tile = directory.tiles[i];
    // An empty tile has no last byte to report. A tile ending exactly at the end passes: offset
    // 100 and size 50 fit a file of 150 bytes.
    if (tile.size == 0 || tile.offset + tile.size <= fileSize) continue;
    directory.damage.push_back("tile " + std::to_string(i) + " lies past the end of the data (bytes " +
                               std::to_string(tile.offset) + "-" + std::to_string(tile.offset + tile.size - 1) +
                               ", the file ends at " + std::to_string(fileSize) + ")");
  }
}

std::string TileNumberList(const std::vector<std::uint32_t>& tiles) {
  std::string out;
  // For 18 tiles this writes the first 16 numbers, and the line after the loop adds "and 2 more".
  for (std::size_t i = 0; i < tiles.size() && i < kListedTiles; ++i)
    out += (i == 0 ? "" : ", ") + std::to_string(tiles[i]);
  if (tiles.size() > kListedTiles) out += " and " + std::to_string(tiles.size() - kListedTiles) + " more";
  return out;
}

// Entries hold a size but no offset, so each tile's position is the running sum of the sizes
// before it. Returns nullopt when there are no tiles or the header or directory is incomplete;
// other faults are reported in the result's damage and warnings.
std::optional<TileDirectory> ReadG4TiledDirectory(const std::string& path, std::int32_t width, std::int32_t height) {
  const std::uint32_t tiles =
      C::BinaryG4TileCount(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
  const std::vector<std::uint8_t> head = ReadFilePrefix(path, C::kBinaryG4HeaderSize);
  const std::vector<std::uint8_t> entries =
      ReadFileRange(path, C::kBinaryG4DirectoryOffset, std::size_t{tiles} * C::kBinaryG4EntrySize);
  if (tiles == 0 || head.size() != C::kBinaryG4HeaderSize ||
      entries.size() != std::size_t{tiles} * C::kBinaryG4EntrySize)
    return std::nullopt;
  C::BinaryG4Header header;
  std::memcpy(&header, head.data(), sizeof header);
  const std::uint64_t dataStart =
      C::BinaryG4TileDataOffset(header.AuxTileCount, byte_order::Big(header.DataOffset), tiles);

  TileDirectory directory;
  directory.tiles.resize(tiles);
  std::vector<bool> placed(tiles, false);
  std::vector<std::int32_t> entryOf(tiles, kNoEntry);
  C::BinaryG4SlotPlacer placer(tiles, placed);
  std::vector<std::uint32_t> zeroEntries;
  std::uint64_t offset = 0;
  for (std::uint32_t k = 0; k < tiles; ++k) {
    C::BinaryG4TileEntry entry;
    // The step is sizeof entry while the buffer was sized by kBinaryG4EntrySize, so the two must
    // stay equal.
    std::memcpy(&entry, entries.data() + std::size_t{k} * sizeof entry, sizeof entry);
    const std::uint16_t size = byte_order::Little(entry.TileSize);
    // Valid numbers run from 0 to tiles - 1. A larger one ends the reading here: tiles placed so
    // far are kept, and the checks after the loop do not run.
    if (entry.TileIndex >= tiles) {
      directory.damage.push_back("tile directory entry " + std::to_string(k) + " names tile " +
                                 std::to_string(entry.TileIndex) + " of only " + std::to_string(tiles));
      return directory;
    }
    const std::uint32_t slot = placer.SlotFor(k, entry.TileIndex);
    // Tested before the slot is claimed below, so a zero entry landing on a taken slot counts as a
    // repeat, not as an empty tile.
    if (entryOf[slot] == kNoEntry && entry.TileIndex == 0 && entry.TileFlags == 0 && size == 0)
      zeroEntries.push_back(k);
    if (entryOf[slot] != kNoEntry)
      directory.damage.push_back("tile directory entries " + std::to_string(entryOf[slot]) + " and " +
                                 std::to_string(k) + " both name tile " + std::to_string(slot) +
                                 " (the earlier entry's tile is lost)");
    entryOf[slot] = static_cast<std::int32_t>(k);
    // Data lies in entry order, not slot order: with data from 1000, entries of 100 and 40 bytes
    // placed in slots 2 and 0 put tile 2 at 1000 and tile 0 at 1100.
    directory.tiles[slot] = {dataStart + offset, size, entry.TileFlags == C::kBinaryG4NegativeTile,
                             TileEntry::Kind::Coded};
    // Repeated entries advance the offset too, or every later tile would be read from the wrong
    // place.
    offset += size;
  }
  // There are as many entries as slots, so any repeat also leaves at least one slot unnamed and
  // both messages appear.
  std::vector<std::uint32_t> unnamed;
  for (std::uint32_t slot = 0; slot < tiles; ++slot)
    if (entryOf[slot] == kNoEntry) unnamed.push_back(slot);
  if (!unnamed.empty())
    directory.damage.push_back(Plural(unnamed.size(), "tile ", "tiles ") + TileNumberList(unnamed) +
                               Plural(unnamed.size(), " has", " have") + " no tile directory entry (loaded white)");
  // An all-zero entry past the first of a numbered directory names tile 0
  // again (a repeat, above); one of a positional directory is a tile
  // without coded data, which no writer of this system writes.
  if (tiles > 1 && zeroEntries.size() == tiles)
    directory.damage.push_back(
        "every tile directory entry is all zero (a directory never filled in): the image loads white");
  else if (!zeroEntries.empty())
    directory.warnings.push_back(Plural(zeroEntries.size(), "tile directory entry ", "tile directory entries ") +
                                 TileNumberList(zeroEntries) + " all zero (no coded data: loaded white)");
  FindTilesPastTheData(path, directory);
  return directory;
}

// The host format picks the reader. For tiled G4, nullopt means an incomplete directory; for a
// format matching neither row, it means there is none to read here.
std::optional<TileDirectory> ReadTileDirectory(const std::string& path, const Orbimatix::Kernel::FILEINFO& info) {
  if (info.Format == RowOf(FileKind::G4Tiled).hostFormat) return ReadG4TiledDirectory(path, info.Width, info.Height);
  if (info.Format == RowOf(FileKind::Cals2).hostFormat) return ReadType2Directory(path, info.Width, info.Height);
  return std::nullopt;
}

}  // namespace cals_tool
