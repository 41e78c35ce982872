// SaveTiled, LoadTiled, LoadOf and TileMismatch.
// SPDX-License-Identifier: MIT
#include "tests/faxcoder/tiled_files.h"

#include <string>

#include "faxbridge/fax_bridge.h"
#include "faxcoder/g4/g4.h"

namespace fax_test {

namespace {
// Writes a bitmap as 512 x 512 tiles into a memory stream through the bridge and reads such a
// directory back. SaveTiled's result goes through LoadOf into a TiledLoad, which a test may alter
// before LoadTiled hands it to the bridge. TileMismatch bypasses the bridge and decodes one tile
// with the G4 decoder. Tile counts round up on both axes: 1100 x 700 gives 3 x 2, so 6.
std::uint32_t TileCount(std::int32_t width, std::int32_t height) {
  return static_cast<std::uint32_t>((width + 511) / 512) * static_cast<std::uint32_t>((height + 511) / 512);
}
// The leftmost pixel is the byte's top bit: x = 10 reads byte 1 shifted right by 5.
bool Pixel(const std::uint8_t* row, std::uint32_t x) { return (row[x / 8] >> (7 - x % 8)) & 1; }
}  // namespace

TiledSave SaveTiled(BitmapHandle& bitmap, bool negative, std::uint32_t dummyBytes, std::uint32_t lead) {
  const std::uint32_t count = TileCount(bitmap.Width, bitmap.Height);
  TiledSave out;
  out.sizes.assign(count, 0);
  out.offsets.assign(count, 0);
  if (negative) out.negative.assign(count, 0);
  MemoryIo m(std::vector<std::uint8_t>(lead, 0xAB));
  // Puts the save behind the lead bytes, so that with a lead its offsets do not start at 0.
  m.stream.Seek(0, kSeekEnd);
  FAXTILEINFO tiles;
  tiles.uTiles = count;
  tiles.uWidth = tiles.uHeight = 512;
  // The bridge writes straight into these vectors, so they must keep their size until it returns.
  tiles.pSizes = out.sizes.data();
  tiles.pOffsets = out.offsets.data();
  out.result = Codecs::BridgeSaveTiledFax({.pDispatch = &m.save,
                                           .fd = &m.stream,
                                           .pBitmap = &bitmap,
                                           .nFormat = 130,
                                           .pSize = &out.reportedSize,
                                           .pTileInfo = &tiles,
                                           .pNegCompression = negative ? &out.negative : nullptr,
                                           .uDummyBytes = dummyBytes});
  out.bytes = m.stream.Bytes();
  return out;
}

Status LoadTiled(const TiledLoad& load, BitmapHandle& out) {
  MemoryIo m(load.bytes);
  LOADINFO info = load.info;
  // Copies, because the bridge takes mutable pointers and `load` is const; the caller's directory
  // stays as it was.
  std::vector<std::uint32_t> sizes = load.sizes, offsets = load.offsets;
  FAXTILEINFO tiles;
  tiles.uTiles = load.uTiles;
  tiles.uWidth = load.uWidth;
  tiles.uHeight = load.uHeight;
  tiles.pSizes = sizes.data();
  tiles.pOffsets = offsets.data();
  ByteArray negative = load.negative != nullptr ? *load.negative : ByteArray();
  return Codecs::BridgeLoadTiledFax({.pDispatch = &m.load,
                                     .fd = &m.stream,
                                     .pLoadInfo = &info,
                                     .pBitmap = &out,
                                     .pTileInfo = &tiles,
                                     .pNegCompression = load.negative != nullptr ? &negative : nullptr});
}

TiledLoad LoadOf(const TiledSave& saved, std::int32_t width, std::int32_t height) {
  TiledLoad load;
  load.bytes = saved.bytes;
  // Offset 0 fits because the saved offsets already count from the stream's start, lead bytes
  // included. `negative` stays null here: a caller with inverted tiles has to set it.
  load.info = LoadInfo(width, height, 0);
  load.sizes = saved.sizes;
  load.offsets = saved.offsets;
  load.uTiles = TileCount(width, height);
  return load;
}

std::string TileMismatch(const BitmapHandle& image, std::uint32_t index, const std::uint8_t* data, std::size_t size,
                         bool inverted) {
  std::vector<std::uint8_t> tile(64 * 512, 0);
  const g4::DecodeResult r = g4::Decode(data, size, 512, 512, tile.data(), 64, 512);
  if (r.error != g4::Error::None) return "tile " + std::to_string(index) + " does not decode as 512 x 512";
  const auto columns = static_cast<std::uint32_t>((image.Width + 511) / 512);
  const std::uint32_t x0 = index % columns * 512, y0 = index / columns * 512;
  for (std::uint32_t y = 0; y < 512; ++y) {
    for (std::uint32_t x = 0; x < 512; ++x) {
      const bool inside = x0 + x < static_cast<std::uint32_t>(image.Width) &&
                          y0 + y < static_cast<std::uint32_t>(image.Height);
      // `inside` is tested first, so Row is not asked for a line below the image. An inverted tile
      // holds 0 for a black pixel, but past the edges 0 is expected either way.
      const bool want = inside && (Pixel(image.Row(static_cast<std::int32_t>(y0 + y)), x0 + x) != inverted);
      if (Pixel(tile.data() + y * 64, x) != want)
        return "tile " + std::to_string(index) + " differs at " + std::to_string(x) + "," + std::to_string(y);
    }
  }
  return "";
}

}  // namespace fax_test
