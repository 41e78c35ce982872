// A Type 2 file's tile-type list and tile headers, read through the loader's own readers, and what is out of form.
// SPDX-License-Identifier: MIT
#include <map>
#include <memory>

#include "cals/cals_header_reader.h"
#include "cals_tiled/oda_layout.h"
#include "cals_tiled/oda_reader.h"
#include "cals_tiled/oda_stream.h"
#include "cals_tiled/oda_window.h"
#include "cals_tiled/tile_arrays.h"
#include "cals_tiled/tile_limit.h"
#include "cals_tiled/tile_list.h"
#include "host/stream.h"
#include "tools/tile_directory.h"

namespace cals_tool {

namespace K = Orbimatix::Kernel;
namespace C = Orbimatix::Kernel::Codecs;

namespace {
// The note for each kind of null tile.
const std::map<std::uint8_t, const char*> kNullTileNotes = {
    {C::kNullBackground, "null-background (no coded data: white)"},
    {C::kNullForeground, "null-foreground (no coded data: black)"}};

// The stream left where the tile-type list (or, without one, the first
// tile) begins, as the loader leaves it; false where the loader would fail
// before.
bool EnterTileArea(C::KernelCodecsRedirects& redirects, K::Stream* stream, C::OdaStream& in, std::uint8_t* work,
                   bool& atFirstTile) {
  // The first byte picks the form. These eight bytes are then already consumed, so the layout
  // reader is handed them instead of finding them in the stream. That branch leaves atFirstTile as
  // the caller set it.
  std::uint8_t first8[8];
  if (!in.ReadExact(first8, sizeof first8)) return false;
  if (first8[0] != C::kTagDocumentProfile) return C::EnterHeaderFormTiles(in, work, atFirstTile) == K::status::kSuccess;
  K::DUMMYDISPATCH dispatch;
  dispatch.pRedirects = &redirects;
  K::LOADINFO info;
  std::int32_t rasterType = 0;
  return C::ReadOdaLayout(dispatch, stream, info, &rasterType, first8) == K::status::kSuccess;
}
}  // namespace

std::optional<TileDirectory> ReadType2Directory(const std::string& path, std::int32_t width, std::int32_t height) {
  const K::TileGeometry geometry = K::TileGeometryFor(width, height);
  if (!C::Type2CanTile(geometry)) return std::nullopt;
  auto stream = K::FileStream::Open(path, K::file_mode::kOpen, K::file_access::kRead, K::file_share::kRead);
  if (!stream) return std::nullopt;
  C::KernelCodecsRedirects redirects = C::KernelCodecsRedirects::ForStreams();
  C::OdaStream in(redirects, stream.get());
  std::uint8_t work[C::kWorkBufferSize];
  bool atFirstTile = false;
  if (!EnterTileArea(redirects, stream.get(), in, work, atFirstTile)) return std::nullopt;

  K::FAXTILEINFO record;
  C::TileArrays arrays;
  if (arrays.Allocate(geometry, record) != K::status::kSuccess) return std::nullopt;
  const std::uint32_t tiles = record.uTiles;
  // Every tile starts as coded, which is what stands when the file goes straight to its first tile
  // and has no type list.
  std::vector<std::uint8_t> types(tiles, C::kCodedTile);
  TileDirectory directory;
  if (!atFirstTile) {
    const K::Status listed = C::ReadTileTypeList(in, work, tiles, types.data());
    const auto invalid = std::find_if(types.begin(), types.end(), [](std::uint8_t t) { return t > C::kCodedTile; });
    // A bad type is reported as damage with no tile entries, while other list failures give no
    // directory at all. Only the first bad tile is named: a 7 in third place reads "tile 2 has
    // tile type 7".
    if (listed == K::status::kNotThisFormat && invalid != types.end()) {
      directory.damage.push_back("tile " + std::to_string(invalid - types.begin()) + " has tile type " +
                                 std::to_string(*invalid) + ", none of 0, 1, 2");
      return directory;
    }
    if (listed != K::status::kSuccess || C::EnterContainer(in, work) != K::status::kSuccess) return std::nullopt;
  }
  // Must be taken before the tile headers are walked, because the walk moves the stream and the
  // recorded offsets count from here. A negative position would turn into a huge offset once cast
  // to unsigned.
  const std::int64_t first = in.Position();
  if (first < 0) return std::nullopt;
  std::uint32_t walked = 0;
  const K::Status read = C::ReadTileDirectory(in, record, static_cast<std::uint64_t>(first), walked);
  // A short read still keeps the tiles walked so far, so 5 good headers out of 12 give 5 entries
  // and one damage finding. Other failures give no directory.
  if (read == K::status::kReadFailed)
    directory.damage.push_back("the tile data ends after " + std::to_string(walked) + " of " + std::to_string(tiles) +
                               " tiles");
  else if (read != K::status::kSuccess)
    return std::nullopt;

  for (const auto& [type, note] : kNullTileNotes) {
    std::vector<std::uint32_t> null;
    // Goes over all tiles of the geometry, not just the walked ones, as the types are known even
    // where the headers end early.
    for (std::uint32_t i = 0; i < tiles; ++i)
      if (types[i] == type) null.push_back(i);
    if (!null.empty())
      directory.notes.push_back((null.size() == 1 ? "tile " : "tiles ") + TileNumberList(null) + " " + note);
  }
  // Sized to the headers actually read, so the list can be shorter than the geometry's tile count.
  directory.tiles.resize(walked);
  for (std::uint32_t i = 0; i < walked; ++i) {
    const TileEntry::Kind kind = types[i] == C::kNullBackground   ? TileEntry::Kind::NullBackground
                                 : types[i] == C::kNullForeground ? TileEntry::Kind::NullForeground
                                                                  : TileEntry::Kind::Coded;
    // Null tiles carry no coded data whatever their header says.
    const std::uint32_t size = kind == TileEntry::Kind::Coded ? record.pSizes[i] : 0;
    // Makes the offset absolute: with the first tile at 1000, a recorded offset of 240 becomes
    // 1240.
    directory.tiles[i] = {static_cast<std::uint64_t>(first) + record.pOffsets[i], size, false, kind};
  }
  // Runs last because it needs the final offsets and sizes.
  FindTilesPastTheData(path, directory);
  return directory;
}

}  // namespace cals_tool
