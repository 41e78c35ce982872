// LoadTiledFax: 512 x 512 G4 tiles decoded band by band in parallel into the host's bitmap, clipped to the image.
// SPDX-License-Identifier: MIT
#include <algorithm>
#include <vector>

#include "faxcoder/coded_io.h"
#include "faxcoder/load_target.h"
#include "faxcoder/tile_bands.h"
#include "faxcoder/tile_grid.h"
#include "faxcoder/tile_workers.h"
#include "faxcoder/white_tile.h"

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

// What a tile needs done to the zeroed bitmap.
enum class TileWork { None, Decode, Invert, Fail };

class TileDecoder {
 public:
  // `populateBands`: the run has one thread.
  TileDecoder(const std::vector<std::uint8_t>& coded, const FAXTILEINFO& tiles, const ByteArray* negative,
              const TileGrid& grid, BitmapHandle& bitmap, bool populateBands)
      : coded_(coded),
        tiles_(tiles),
        negative_(negative),
        grid_(grid),
        bitmap_(bitmap),
        populateBands_(populateBands) {}

  // Decodes the tiles of one unit in tile order and gives the status of the
  // first that fails, after all of them were done. Only lines and pixels
  // inside the image are written, so units on other threads write other
  // bytes. On one thread a band is made present in one call before its
  // first write; on more, each thread's writes fault in the pages they
  // touch (2 MiB at a time where huge pages come), which scales where
  // populating calls serialise on the process's memory map: 15 threads
  // load a 400-Mpixel drawing in 70 % of the time that way with huge
  // pages, in half without.
  Status DecodeUnit(const TileBands& bands, std::uint64_t unit) {
    bool present = !populateBands_;
    Status result = status::kSuccess;
    for (std::uint32_t i = bands.FirstTile(unit), end = bands.EndTile(unit); i < end; ++i) {
      const TileWork work = Classify(i);
      if (work != TileWork::None && !present) {
        const TileArea area = grid_.Area(i);
        bitmap_.PrefaultRows(static_cast<std::int32_t>(area.y), static_cast<std::int32_t>(area.height));
        present = true;
      }
      const Status tile = DecodeTile(i, work);
      if (tile != status::kSuccess && result == status::kSuccess) result = tile;
    }
    return result;
  }

 private:
  bool Negative(std::uint32_t index) const { return negative_ != nullptr && (*negative_)[index] == 1; }

  // A tile of size 0 is white whatever its offset or negative byte; one
  // whose code gives white lines over its whole area needs no decoding.
  TileWork Classify(std::uint32_t index) const {
    const std::uint32_t size = tiles_.pSizes[index];
    if (size == 0) return TileWork::None;
    // `coded` starts at info.Offset, where the tile offsets count from; the
    // sum of two 32-bit values is taken in 64 bits so it cannot wrap.
    const std::uint64_t begin = tiles_.pOffsets[index];
    if (begin + size > coded_.size()) return TileWork::Fail;
    if (!CodesWhiteLines(coded_.data() + begin, size, grid_.Area(index).height)) return TileWork::Decode;
    return Negative(index) ? TileWork::Invert : TileWork::None;
  }

  Status DecodeTile(std::uint32_t index, TileWork work) {
    const TileArea area = grid_.Area(index);
    switch (work) {
      case TileWork::None: return status::kSuccess;
      case TileWork::Fail: return status::kFaxTileOutsideData;
      case TileWork::Invert: InvertArea(bitmap_, area, area.height); return status::kSuccess;
      case TileWork::Decode: break;
    }
    const std::uint8_t* data = coded_.data() + tiles_.pOffsets[index];
    std::uint8_t* out = bitmap_.Row(static_cast<std::int32_t>(area.y)) + area.x / 8;
    const g4::DecodeResult result =
        g4::Decode(data, tiles_.pSizes[index], kTileSide, area.height, out, bitmap_.Stride(), area.width);
    if (Negative(index)) InvertArea(bitmap_, area, result.lines);
    return DecodeStatus(result.error);
  }

  const std::vector<std::uint8_t>& coded_;
  const FAXTILEINFO& tiles_;
  const ByteArray* negative_;
  const TileGrid& grid_;
  BitmapHandle& bitmap_;
  const bool populateBands_;
};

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
  // end of the furthest tile are read once, and every tile is a range
  // checked against them. Nothing past the last tile is read.
  std::uint64_t end = 0;
  for (std::uint32_t i = 0; i < tiles.uTiles; ++i)
    if (tiles.pSizes[i] != 0) end = std::max<std::uint64_t>(end, std::uint64_t{tiles.pOffsets[i]} + tiles.pSizes[i]);
  std::vector<std::uint8_t> coded;
  const Status read = ReadCoded(io, fd, info.Offset, end, coded);
  if (read != status::kSuccess) return read;

  const unsigned runThreads = threads != 0 ? threads : CoreCount();
  // Threads filling one bitmap fault its pages in concurrently, which in
  // small pages serialise on the memory map; one thread does better in small
  // pages, which come faster than huge ones the hypervisor has taken back.
  if (runThreads > 1) bitmap.PreferHugePages();
  const TileBands bands(grid, runThreads);
  TileDecoder decoder(coded, tiles, negative, grid, bitmap, runThreads == 1);
  // Units come back in order, so the first failing one holds the
  // lowest-numbered failing tile.
  Status first = status::kSuccess;
  ForEachTile(
      static_cast<std::uint32_t>(bands.Units()), runThreads,
      [&](std::uint32_t unit) { return decoder.DecodeUnit(bands, unit); },
      [&](std::uint32_t unit, Status result) {
        if (result != status::kSuccess && first == status::kSuccess) first = result;
        if (bands.EndsBand(unit)) {
          const std::uint32_t lastTile = bands.EndTile(unit) - 1;
          ReportProgress(progress, grid.LinesThrough(lastTile), grid.height);
        }
        return true;  // every tile is decoded, whatever the others gave
      });
  return first;
}

}  // namespace Orbimatix::Kernel::FaxCoder
