// SaveTiledCals: header and layout prefix, the coder's tiles, then the back-patched tile headers and lengths.
// SPDX-License-Identifier: MIT
#include <array>
#include <limits>

#include "cals/cals_header_writer.h"
#include "cals_tiled/oda_layout.h"
#include "cals_tiled/oda_stream.h"
#include "cals_tiled/oda_window.h"
#include "cals_tiled/oda_writer.h"
#include "cals_tiled/tile_arrays.h"
#include "cals_tiled/tile_limit.h"
#include "common/byte_order.h"
#include "common/scoped.h"
#include "faxbridge/fax_bridge.h"
#include "host/orientation.h"

namespace Orbimatix::Kernel::Codecs {

namespace {

// The coder leaves this many bytes before each tile for its 04 84 header.
constexpr std::uint32_t kTileHeaderRoom = kLongHeaderSize;

// The readers look at 256 bytes from the content portion's tag, 6 bytes
// before P1. A file whose tiles end sooner gets zero bytes after the last
// tile, outside the content portion, so that it can be read back. (The 128
// bytes they read after the tile-type list then follow too: with up to 20
// tiles the window reaches past them, and more tiles bring 6 header bytes
// each.)
std::int64_t ReadableEnd(std::int64_t p1) {
  return p1 - static_cast<std::int64_t>(kLongHeaderSize) + static_cast<std::int64_t>(kWindowSize);
}

std::array<std::uint8_t, kLongHeaderSize> LongHeader(std::uint8_t tag, std::uint32_t length) {
  std::array<std::uint8_t, kLongHeaderSize> h = {tag, kLengthFourBytes};
  StoreBe32(&h[2], length);
  return h;
}

}  // namespace

// The file as it stands after the tiles, and what is patched in then:
//   0     CALS header, 2048 bytes
//   2048  layout prefix; P1 - 4: content portion length D + T (patched)
//   P1    ... tile-type list
//   P2-6  30 84 T (placeholder with T = 0, patched last)
//   P2    per tile: 04 84 S(i) (patched into the coder's 6 free bytes), data
//         zero bytes up to the end the readers need, if the tiles end sooner
Status SaveTiledCals(SAVEDISPATCH& pDispatch, Stream* stream) {
  if (pDispatch.pRedirects == nullptr || pDispatch.pBitmap == nullptr) return status::kWrongDispatch;
  BitmapHandle& bitmap = *pDispatch.pBitmap;
  // Refused before anything is written: no tiles, or more than the readers
  // take.
  const TileGeometry geometry = TileGeometryFor(bitmap.Width, bitmap.Height);
  if (!Type2CanTile(geometry)) return status::kImageTooLargeForFormat;

  std::uint32_t p1 = 0;
  if (const Status header = WriteCalsHeader(stream, pDispatch, &p1, kHeaderModeType2); header < 1) return header;

  FAXTILEINFO tileInfo;
  TileArrays arrays;
  if (const Status allocated = arrays.Allocate(geometry, tileInfo); allocated != status::kSuccess) return allocated;

  OdaStream out(*pDispatch.pRedirects, stream);
  const auto placeholder = LongHeader(kTagSequence, 0);
  if (!out.WriteExact(placeholder.data(), kLongHeaderSize)) return status::kWriteFailed;
  const std::int64_t p2 = out.Position();
  const std::int64_t d = p2 - p1;

  Status coded;
  {
    // Rows in stored order; the header's orientation record describes them.
    ViewPerspectiveScope upright(bitmap, kUprightViewPerspective);
    coded = BridgeSaveTiledFax(FaxSaveFor(pDispatch, stream, bitmap, &tileInfo, nullptr, kTileHeaderRoom));
  }
  if (coded < 1) return coded;

  // The content portion's length holds D + T in 32 bits.
  const std::int64_t t = out.Position() - p2;
  if (t < 0 || d + t > std::numeric_limits<std::uint32_t>::max()) return status::kImageTooLargeForFormat;

  if (const std::int64_t padding = ReadableEnd(p1) - (p2 + t); padding > 0) {
    const std::array<std::uint8_t, kWindowSize> zeros{};
    if (!out.WriteExact(zeros.data(), static_cast<std::int32_t>(padding))) return status::kWriteFailed;
  }
  for (std::uint32_t i = 0; i < tileInfo.uTiles; ++i) {
    out.SeekTo(std::int64_t{tileInfo.pOffsets[i]} - kTileHeaderRoom);
    const auto tileHeader = LongHeader(kTagOctetString, tileInfo.pSizes[i]);
    if (!out.WriteExact(tileHeader.data(), kLongHeaderSize)) return status::kWriteFailed;
  }
  std::uint8_t contentLength[4];
  StoreBe32(contentLength, static_cast<std::uint32_t>(d + t));
  out.SeekTo(std::int64_t{p1} - 4);
  if (!out.WriteExact(contentLength, sizeof contentLength)) return status::kWriteFailed;
  const auto container = LongHeader(kTagSequence, static_cast<std::uint32_t>(t));
  out.SeekTo(p2 - static_cast<std::int64_t>(kLongHeaderSize));
  if (!out.WriteExact(container.data(), kLongHeaderSize)) return status::kWriteFailed;
  return status::kSuccess;
}

}  // namespace Orbimatix::Kernel::Codecs
