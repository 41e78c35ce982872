// LoadTiledFax: a directory of 512 x 512 G4 tiles decoded in parallel into the host's bitmap, clipped to the image.
#include <vector>

#include "faxcoder/coded_io.h"
#include "faxcoder/load_target.h"
#include "faxcoder/tile_grid.h"
#include "faxcoder/tile_workers.h"

namespace Orbimatix::Kernel::FaxCoder {

namespace {

// -407 unless the directory describes exactly the grid of the image.
Status CheckDirectory(const TileGrid& grid, const FAXTILEINFO& tiles, const ByteArray* negative) {
  if (tiles.uWidth != kTileSide || tiles.uHeight != kTileSide) return status::kFaxBadTileInfo;
  if (tiles.uTiles != grid.Count()) return status::kFaxBadTileInfo;
  if (tiles.pOffsets == nullptr || tiles.pSizes == nullptr) return status::kFaxBadTileInfo;
  if (negative != nullptr && negative->size() < tiles.uTiles) return status::kFaxBadTileInfo;
  return status::kSuccess;
}

// Inverts the first `lines` lines of a tile's area; the bits past the
// image's right edge stay 0.
void InvertArea(BitmapHandle& bitmap, const TileArea& area, std::uint32_t lines) {
  const std::size_t fullBytes = area.width / 8;
  const std::uint32_t tailBits = area.width % 8;
  const auto tailMask = static_cast<std::uint8_t>(0xFF00u >> tailBits);
  for (std::uint32_t y = 0; y < lines; ++y) {
    std::uint8_t* p = bitmap.Row(static_cast<std::int32_t>(area.y + y)) + area.x / 8;
    for (std::size_t i = 0; i < fullBytes; ++i) p[i] = static_cast<std::uint8_t>(~p[i]);
    if (tailBits != 0) p[fullBytes] = static_cast<std::uint8_t>(~p[fullBytes] & tailMask);
  }
}

// Decodes tile `index` into its area of the bitmap: only the lines inside
// the image are decoded, and only their pixels inside it are written, so
// threads on distinct tiles write distinct bytes.
Status DecodeTile(const std::vector<std::uint8_t>& coded, const FAXTILEINFO& tiles,
                  const ByteArray* negative, const TileGrid& grid, BitmapHandle& bitmap, std::uint32_t index) {
  const std::uint32_t size = tiles.pSizes[index];
  if (size == 0) return status::kSuccess;  // a blank tile: the zeroed pixels are white already
  // `coded` starts at info.Offset, where the tile offsets count from; the
  // sum of two 32-bit values is taken in 64 bits so it cannot wrap.
  const std::uint64_t begin = tiles.pOffsets[index];
  if (begin + size > coded.size()) return status::kFaxTileOutsideData;
  const std::uint8_t* data = coded.data() + begin;

  const TileArea area = grid.Area(index);
  std::uint8_t* out = bitmap.Row(static_cast<std::int32_t>(area.y)) + area.x / 8;
  const g4::DecodeResult result = g4::Decode(data, size, kTileSide, area.height, out, bitmap.Stride(), area.width);
  if (negative != nullptr && (*negative)[index] == 1) InvertArea(bitmap, area, result.lines);
  return DecodeStatus(result.error);
}

}  // namespace

Status LoadTiledFax(KernelCodecsRedirects& io, Stream* fd, const LOADINFO& info, const FAXTILEINFO& tiles,
                    const ByteArray* negative, BitmapHandle& bitmap, ProgressHook progress, unsigned threads) {
  if (info.Width < 1 || info.Height < 1) return status::kBadBitmapGeometry;
  const TileGrid grid(static_cast<std::uint32_t>(info.Width), static_cast<std::uint32_t>(info.Height));
  const Status directory = CheckDirectory(grid, tiles, negative);
  if (directory != status::kSuccess) return directory;

  const Status prepared = PrepareBitmap(info, bitmap);
  if (prepared != status::kSuccess) return prepared;

  // The tiles lie anywhere after info.Offset: the bytes from there to the
  // end are read once, and every tile is a range checked against them.
  std::vector<std::uint8_t> coded;
  const Status read = ReadToEnd(io, fd, info.Offset, coded);
  if (read != status::kSuccess) return read;

  Status first = status::kSuccess;
  ForEachTile(
      tiles.uTiles, threads,
      [&](std::uint32_t index) { return DecodeTile(coded, tiles, negative, grid, bitmap, index); },
      [&](std::uint32_t index, Status result) {
        if (result != status::kSuccess && first == status::kSuccess) first = result;
        if (grid.EndsRow(index)) ReportProgress(progress, grid.LinesThrough(index), grid.height);
        return true;  // every tile is decoded, whatever the others gave
      });
  return first;
}

}  // namespace Orbimatix::Kernel::FaxCoder
