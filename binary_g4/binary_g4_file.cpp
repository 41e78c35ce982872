// LoadBinaryG4 and SaveBinaryG4: the tile directory around the fax coder's tiled decode and encode.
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
  // Without an auxiliary table the stored DataOffset is not trusted: the
  // data follows the directory directly.
  info.Offset = header.AuxTileCount == 0 ? kBinaryG4DirectoryOffset + kBinaryG4EntrySize * tiles : header.DataOffset;
  info.Flags =
      header.OrientationMarker == kUprightOrientationMarker ? orientation::k000_270 : orientation::k090_270;
  return info;
}

FAXTILEINFO TileInfoFor(std::uint32_t tiles, BinaryG4TileTables& tables) {
  FAXTILEINFO info;
  info.uTiles = tiles;
  info.uWidth = kBinaryG4TileSide;
  info.uHeight = kBinaryG4TileSide;
  info.pOffsets = tables.offsets.empty() ? nullptr : tables.offsets.data();
  info.pSizes = tables.sizes.data();
  return info;
}
}  // namespace

Status LoadBinaryG4(LOADDISPATCH& pDispatch, const BinaryG4Header& header, Stream* fd) {
  const std::uint32_t tiles = BinaryG4TileCount(header.ImageWidth, header.ImageHeight);
  LOADINFO loadInfo = LoadInfoFor(header, tiles);

  BinaryG4TileTables tables;
  Status result = AllocateTileTables(tiles, true, tables);
  if (result != status::kSuccess) return result;
  result = ReadBinaryG4Directory(*pDispatch.pRedirects, fd, tiles, tables);
  if (result != status::kSuccess) return result;

  FAXTILEINFO tileInfo = TileInfoFor(tiles, tables);
  return BridgeLoadTiledFax(FaxLoadFor(pDispatch, fd, loadInfo, &tileInfo, &tables.negative));
}

namespace {
Status SaveTiles(SAVEDISPATCH& pDispatch, Stream* fd) {
  KernelCodecsRedirects& io = *pDispatch.pRedirects;
  BinaryG4Header header;
  Status result = WriteBinaryG4Header(fd, pDispatch, header);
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
  result = ReserveBinaryG4Entries(io, fd, tiles);
  if (result != status::kSuccess) return result;
  result = ReserveBinaryG4Entries(io, fd, header.AuxTileCount);
  if (result != status::kSuccess) return result;

  FAXTILEINFO tileInfo = TileInfoFor(tiles, tables);
  result = BridgeSaveTiledFax(FaxSaveFor(pDispatch, fd, *pDispatch.pBitmap, &tileInfo, &tables.negative));
  if (result < status::kSuccess) return result;

  // The stream is left at the end of the directory, not at the end of the file.
  return WriteBinaryG4Directory(io, fd, tables);
}

// The header states whole bytes of a row (WidthBytes = Width / 8), and the
// loader lays its tile grid over that stated width. Where dropping the last
// Width % 8 columns also drops a tile column (widths 512k + 1 to 512k + 7),
// tiles coded over the full width would not be the ones the loader reads.
bool DropsATileColumn(const BitmapHandle& bitmap) {
  const std::int32_t stated = bitmap.Width / 8 * 8;
  return stated > 0 && (stated + 511) / 512 != (bitmap.Width + 511) / 512;
}
}  // namespace

Status SaveBinaryG4(SAVEDISPATCH& pDispatch, Stream* fd) {
  const BitmapHandle& bitmap = *pDispatch.pBitmap;
  if (!DropsATileColumn(bitmap)) return SaveTiles(pDispatch, fd);
  // Header, directory and tiles all from a copy of the stated columns.
  BitmapHandle stated;
  const Status allocated = stated.Allocate(bitmap.Width / 8 * 8, bitmap.Height, bitmap.BitsPerPixel);
  if (allocated != status::kSuccess) return allocated;
  if (!bitmap.HasPixels()) return status::kNoPixels;
  for (std::int32_t y = 0; y < bitmap.Height; ++y) std::memcpy(stated.Row(y), bitmap.Row(y), stated.Stride());
  stated.XResolution = bitmap.XResolution;
  stated.YResolution = bitmap.YResolution;
  stated.ViewPerspective = bitmap.ViewPerspective;
  SAVEDISPATCH narrowed = pDispatch;
  narrowed.pBitmap = &stated;
  return SaveTiles(narrowed, fd);
}

}  // namespace Orbimatix::Kernel::Codecs
