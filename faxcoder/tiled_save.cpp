// SaveTiledFax: 512 x 512 G4 tiles coded in parallel, written back to back in tile order behind reserved bytes.
// SPDX-License-Identifier: MIT
#include <algorithm>
#include <limits>
#include <vector>

#include "faxcoder/coded_io.h"
#include "faxcoder/load_target.h"
#include "faxcoder/save_source.h"
#include "faxcoder/tile_grid.h"
#include "faxcoder/tile_workers.h"

namespace Orbimatix::Kernel::FaxCoder {

namespace {

constexpr std::uint64_t kMaxOffset = std::numeric_limits<std::uint32_t>::max();

// The count of tiles to code, or -407 for a directory that cannot hold them.
Status CheckDirectory(const TileGrid& grid, const FAXTILEINFO& tiles, const ByteArray* negative) {
  if (tiles.uWidth != kTileSide || tiles.uHeight != kTileSide) return status::kFaxBadTileInfo;
  if (grid.Count() > kMaxOffset) return status::kFaxBadTileInfo;  // not countable in uTiles
  if (tiles.uTiles != 0 && tiles.uTiles != grid.Count()) return status::kFaxBadTileInfo;
  if (tiles.pSizes == nullptr) return status::kFaxBadTileInfo;
  if (negative != nullptr && negative->size() < grid.Count()) return status::kFaxBadTileInfo;
  return status::kSuccess;
}

// One tile coded, behind the reserved bytes that precede it in the stream.
struct CodedTile {
  std::vector<std::uint8_t> bytes;  // `dummyBytes` zeros, then the G4 data
  bool inverted = false;
};

// Codes tile `index`, padded with white to 512 x 512; with `tryInverted`
// also inverted, keeping that coding when it is strictly shorter.
Status EncodeTile(const BitmapHandle& bitmap, const TileGrid& grid, std::uint32_t index, std::uint32_t dummyBytes,
                  bool tryInverted, CodedTile& tile) {
  const TileArea area = grid.Area(index);
  const std::uint8_t* source = bitmap.Row(static_cast<std::int32_t>(area.y)) + area.x / 8;
  tile.bytes.assign(dummyBytes, 0);
  g4::Encode(source, bitmap.Stride(), area.width, area.height, kTileSide, kTileSide, false, tile.bytes);
  if (tryInverted) {
    std::vector<std::uint8_t> inverted(dummyBytes, 0);
    g4::Encode(source, bitmap.Stride(), area.width, area.height, kTileSide, kTileSide, true, inverted);
    if (inverted.size() < tile.bytes.size()) {
      tile.bytes.swap(inverted);
      tile.inverted = true;
    }
  }
  return status::kSuccess;
}

}  // namespace

Status SaveTiledFax(KernelCodecsRedirects& io, Stream* fd, const BitmapHandle& bitmap, FAXTILEINFO& tiles,
                    ByteArray* negative, std::uint32_t dummyBytes, ProgressHook progress, unsigned threads,
                    std::uint32_t* bytesWritten) {
  if (bytesWritten != nullptr) *bytesWritten = 0;
  const Status source = CheckSaveSource(bitmap);
  if (source != status::kSuccess) return source;
  const TileGrid grid(static_cast<std::uint32_t>(bitmap.Width), static_cast<std::uint32_t>(bitmap.Height));
  const Status directory = CheckDirectory(grid, tiles, negative);
  if (directory != status::kSuccess) return directory;
  const auto count = static_cast<std::uint32_t>(grid.Count());

  const std::int64_t start = io.Seek(fd, 0, kSeekCurrent);
  if (start < 0) return status::kWriteFailed;
  std::uint64_t position = static_cast<std::uint64_t>(start);

  // Tiles are coded on any thread into their own slot, and written here,
  // in order, as soon as all before them are: a slot is freed once written.
  std::vector<CodedTile> coded(count);
  Status result = status::kSuccess;
  ForEachTile(
      count, threads,
      [&](std::uint32_t index) {
        return EncodeTile(bitmap, grid, index, dummyBytes, negative != nullptr, coded[index]);
      },
      [&](std::uint32_t index, Status encoded) {
        if (encoded != status::kSuccess) {
          result = encoded;
          return false;
        }
        CodedTile& tile = coded[index];
        const std::uint64_t dataAt = position + dummyBytes;
        if (tiles.pOffsets != nullptr && dataAt > kMaxOffset) {
          result = status::kImageTooLargeForFormat;  // the tile's position does not fit its uint32 entry
          return false;
        }
        result = WriteAll(io, fd, tile.bytes.data(), tile.bytes.size());
        if (result != status::kSuccess) return false;
        tiles.pSizes[index] = static_cast<std::uint32_t>(tile.bytes.size() - dummyBytes);
        if (tiles.pOffsets != nullptr) tiles.pOffsets[index] = static_cast<std::uint32_t>(dataAt);
        if (negative != nullptr) (*negative)[index] = tile.inverted ? 1 : 0;
        position += tile.bytes.size();
        std::vector<std::uint8_t>().swap(tile.bytes);
        if (grid.EndsRow(index)) ReportProgress(progress, grid.LinesThrough(index), grid.height);
        return true;
      });

  if (bytesWritten != nullptr)
    *bytesWritten = static_cast<std::uint32_t>(std::min(position - static_cast<std::uint64_t>(start), kMaxOffset));
  return result;
}

}  // namespace Orbimatix::Kernel::FaxCoder
