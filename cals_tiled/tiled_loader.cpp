// LoadTiledCals: from the ODA stream of a Type 2 file to the tile directory, then the fax coder's decode.
// SPDX-License-Identifier: MIT
#include <algorithm>
#include <memory>
#include <new>

#include "cals/cals_header_keys.h"
#include "cals/cals_header_reader.h"
#include "cals_tiled/oda_reader.h"
#include "cals_tiled/oda_stream.h"
#include "cals_tiled/oda_window.h"
#include "cals_tiled/tile_arrays.h"
#include "cals_tiled/tile_limit.h"
#include "cals_tiled/tile_list.h"
#include "faxbridge/fax_bridge.h"
#include "host/formats.h"

namespace Orbimatix::Kernel::Codecs {

namespace {

// Sets every pixel of tile `index` that lies inside the image black.
void FillTileBlack(BitmapHandle& bitmap, const TileGeometry& geometry, std::uint32_t index) {
  const auto x0 = static_cast<std::int64_t>(index % geometry.columns) * kFaxTileSide;
  const auto y0 = static_cast<std::int64_t>(index / geometry.columns) * kFaxTileSide;
  const std::int64_t x1 = std::min<std::int64_t>(x0 + kFaxTileSide, bitmap.Width);
  const std::int64_t y1 = std::min<std::int64_t>(y0 + kFaxTileSide, bitmap.Height);
  for (std::int64_t y = y0; y < y1; ++y) {
    std::uint8_t* row = bitmap.Row(static_cast<std::int32_t>(y));
    for (std::int64_t x = x0; x < x1; ++x) row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
  }
}

}  // namespace

Status LoadTiledCals(LOADDISPATCH& pDispatch, LOADINFO& info, Stream* stream, std::int32_t rasterType) {
  if (rasterType != kRasterType2Header && rasterType != kRasterType2Bare) return status::kBadParameter;
  if (pDispatch.pRedirects == nullptr || pDispatch.pBitmap == nullptr) return status::kWrongDispatch;
  // A size below 1 (a text header may give 0 or -1) or more tiles than the
  // directory counts in 16 bits is no image this loader can lay out.
  const TileGeometry geometry = TileGeometryFor(info.Width, info.Height);
  if (!Type2CanTile(geometry)) return status::kNotThisFormat;

  FAXTILEINFO tileInfo;
  TileArrays arrays;
  if (const Status allocated = arrays.Allocate(geometry, tileInfo); allocated != status::kSuccess) return allocated;

  OdaStream in(*pDispatch.pRedirects, stream);
  std::uint8_t work[kWorkBufferSize];
  bool atFirstTile = false;
  if (rasterType == kRasterType2Header)
    if (const Status s = EnterHeaderFormTiles(in, work, atFirstTile); s != status::kSuccess) return s;
  // The bare form goes on where ReadOdaLayout left the stream: at the list.
  // Without a list (behind a short profile) every tile is coded.
  std::unique_ptr<std::uint8_t[]> types(new (std::nothrow) std::uint8_t[tileInfo.uTiles]);
  if (!types) return status::kNoMemory;
  std::fill_n(types.get(), tileInfo.uTiles, kCodedTile);
  if (!atFirstTile) {
    if (const Status s = ReadTileTypeList(in, work, tileInfo.uTiles, types.get()); s != status::kSuccess) return s;
    if (const Status s = EnterContainer(in, work); s != status::kSuccess) return s;
  }

  const std::int64_t first = in.Position();
  if (first < 0 || static_cast<std::uint64_t>(first) > kType2MaxPosition) return status::kNotThisFormat;
  info.Offset = static_cast<std::uint32_t>(first);
  std::uint32_t walked = 0;
  if (const Status s = ReadTileDirectory(in, tileInfo, info.Offset, walked); s != status::kSuccess) return s;

  // Null tiles carry no coded data: the coder leaves them white, and the
  // null-foreground ones are made black after it.
  bool anyBlack = false;
  for (std::uint32_t i = 0; i < tileInfo.uTiles; ++i) {
    if (types[i] == kCodedTile) continue;
    tileInfo.pSizes[i] = 0;
    anyBlack = anyBlack || types[i] == kNullForeground;
  }

  info.Format = formats::kFaxDecode;
  const Status decoded = BridgeLoadTiledFax(FaxLoadFor(pDispatch, stream, info, &tileInfo));
  BitmapHandle& bitmap = *pDispatch.pBitmap;
  if (anyBlack && bitmap.HasPixels() && bitmap.BitsPerPixel == 1 && bitmap.Width == info.Width &&
      bitmap.Height == info.Height)
    for (std::uint32_t i = 0; i < tileInfo.uTiles; ++i)
      if (types[i] == kNullForeground) FillTileBlack(bitmap, geometry, i);
  return decoded;
}

}  // namespace Orbimatix::Kernel::Codecs
