// LoadBinaryG4 and SaveBinaryG4: the tile directory around the fax coder's tiled decode and encode.
// SPDX-License-Identifier: MIT
#include "binary_g4/binary_g4_file.h"

#include <cstring>

#include "binary_g4/binary_g4_directory.h"
#include "binary_g4/binary_g4_layout.h"
#include "faxbridge/fax_bridge.h"
#include "host/formats.h"
#include "host/orientation.h"

namespace Orbimatix::Kernel::Codecs {

namespace {
LOADINFO LoadInfoFor(const BinaryG4Header& header, std::uint32_t tiles) {
  LOADINFO info;
  info.Format = formats::kFaxDecode;
  info.Width = header.ImageWidth;
  info.Height = header.ImageHeight;
  info.XResolution = header.Resolution;
  info.YResolution = header.Resolution;
  info.BitsPerPixel = 1;
  info.Offset = BinaryG4TileDataOffset(header.AuxTileCount, header.DataOffset, tiles);
  info.Flags =
      header.OrientationMarker == kUprightOrientationMarker ? orientation::k000_270 : orientation::k090_270;
  return info;
}

FAXTILEINFO TileInfoFor(std::uint32_t tiles, BinaryG4TileTables& tables) {
  FAXTILEINFO info;
  info.uTiles = tiles;
  info.uWidth = kFaxTileSide;
  info.uHeight = kFaxTileSide;
  info.pOffsets = tables.offsets.empty() ? nullptr : tables.offsets.data();
  info.pSizes = tables.sizes.data();
  return info;
}
}  // namespace

Status LoadBinaryG4(LOADDISPATCH& pDispatch, const BinaryG4Header& header, Stream* stream) {
  const std::uint32_t tiles = BinaryG4TileCount(header.ImageWidth, header.ImageHeight);
  LOADINFO loadInfo = LoadInfoFor(header, tiles);

  BinaryG4TileTables tables;
  Status result = AllocateTileTables(tiles, true, tables);
  if (result != status::kSuccess) return result;
  result = ReadBinaryG4Directory(*pDispatch.pRedirects, stream, tiles, tables);
  if (result != status::kSuccess) return result;

  FAXTILEINFO tileInfo = TileInfoFor(tiles, tables);
  return BridgeLoadTiledFax(FaxLoadFor(pDispatch, stream, loadInfo, &tileInfo, &tables.negative));
}

namespace {
Status SaveTiles(SAVEDISPATCH& pDispatch, Stream* stream) {
  KernelCodecsRedirects& io = *pDispatch.pRedirects;
  BinaryG4Header header;
  Status result = WriteBinaryG4Header(stream, pDispatch, header);
  if (result < status::kSuccess) return result;

  const BitmapHandle& bitmap = *pDispatch.pBitmap;
  const std::uint32_t tiles =
      BinaryG4TileCount(static_cast<std::uint32_t>(bitmap.Width), static_cast<std::uint32_t>(bitmap.Height));
  BinaryG4TileTables tables;
  result = AllocateTileTables(tiles, false, tables);
  if (result != status::kSuccess) return result;

  // The directory and the auxiliary table are reserved now and the directory
  // filled once the coder has reported the sizes; the coder writes the tiles
  // from DataOffset on.
  result = ReserveBinaryG4Entries(io, stream, tiles);
  if (result != status::kSuccess) return result;
  result = ReserveBinaryG4Entries(io, stream, header.AuxTileCount);
  if (result != status::kSuccess) return result;

  FAXTILEINFO tileInfo = TileInfoFor(tiles, tables);
  result = BridgeSaveTiledFax(FaxSaveFor(pDispatch, stream, *pDispatch.pBitmap, &tileInfo, &tables.negative));
  if (result < status::kSuccess) return result;

  // The stream is left at the end of the directory, not at the end of the file.
  return WriteBinaryG4Directory(io, stream, tables);
}

// The bitmap widened to the whole bytes the header states, the added
// columns white whatever the host's rows hold past the width.
Status WidenToWholeBytes(const BitmapHandle& bitmap, BitmapHandle& wide) {
  if (!bitmap.HasPixels()) return status::kNoPixels;
  const std::int32_t bytes = BinaryG4WidthBytes(bitmap.Width);
  const Status allocated = wide.Allocate(bytes * 8, bitmap.Height, 1);
  if (allocated != status::kSuccess) return allocated;
  const auto lastByteMask = static_cast<std::uint8_t>(0xFF00 >> bitmap.Width % 8);
  for (std::int32_t y = 0; y < bitmap.Height; ++y) {
    std::uint8_t* row = wide.Row(y);
    std::memcpy(row, bitmap.Row(y), static_cast<std::size_t>(bytes));
    row[bytes - 1] &= lastByteMask;
  }
  wide.XResolution = bitmap.XResolution;
  wide.YResolution = bitmap.YResolution;
  wide.ViewPerspective = bitmap.ViewPerspective;
  return status::kSuccess;
}
}  // namespace

// The header states whole bytes of a row and the loader decodes that whole
// width, so a width that is not a multiple of 8 is coded from a copy widened
// with white columns: every coder then codes exactly what is read back.
Status SaveBinaryG4(SAVEDISPATCH& pDispatch, Stream* stream) {
  const BitmapHandle& bitmap = *pDispatch.pBitmap;
  // Bitmaps that cannot be saved go on unchanged to be refused as they are.
  if (bitmap.Width % 8 == 0 || bitmap.BitsPerPixel != 1 || !BinaryG4HeaderCanState(bitmap))
    return SaveTiles(pDispatch, stream);
  BitmapHandle wide;
  const Status widened = WidenToWholeBytes(bitmap, wide);
  if (widened != status::kSuccess) return widened;
  SAVEDISPATCH widenedSave = pDispatch;
  widenedSave.pBitmap = &wide;
  return SaveTiles(widenedSave, stream);
}

}  // namespace Orbimatix::Kernel::Codecs
