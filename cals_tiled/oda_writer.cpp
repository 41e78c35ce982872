// WriteOdaLayoutPrefix: the 361-byte layout prefix filled in for the bitmap, then the tile-type list.
// SPDX-License-Identifier: MIT
#include "cals_tiled/oda_writer.h"

#include <memory>
#include <new>

#include "cals_tiled/oda_layout.h"
#include "cals_tiled/oda_stream.h"
#include "cals_tiled/tile_limit.h"
#include "common/byte_order.h"

namespace Orbimatix::Kernel::Codecs {

// Written at offset 2048, in three writes:
//   prefix bytes 0-298      up to the content portion's length (still 0)
//   prefix bytes 299-360    the attribute SET to the tile-type list header
//   3t bytes                02 01 02 per tile
// P1, the position after the first write, is where the save patches the
// content portion's length from.
Status WriteOdaLayoutPrefix(Stream* stream, SAVEDISPATCH& save, std::uint32_t* position) {
  if (save.pRedirects == nullptr || save.pBitmap == nullptr) return status::kWrongDispatch;
  const BitmapHandle& bitmap = *save.pBitmap;
  const TileGeometry geometry = TileGeometryFor(bitmap.Width, bitmap.Height);
  if (!Type2CanTile(geometry)) return status::kImageTooLargeForFormat;

  std::array<std::uint8_t, kOdaLayoutSize> layout = OdaLayoutTemplate;
  for (std::size_t at : oda_field::kWidth) StoreBe32(&layout[at], static_cast<std::uint32_t>(bitmap.Width));
  for (std::size_t at : oda_field::kHeight) StoreBe32(&layout[at], static_cast<std::uint32_t>(bitmap.Height));
  layout[oda_field::kPelSpacing] = PelSpacingCode(bitmap.XResolution);

  OdaStream out(*save.pRedirects, stream);
  if (!out.WriteExact(layout.data(), kOdaFirstPieceSize)) return status::kWriteFailed;
  if (position != nullptr) *position = static_cast<std::uint32_t>(out.Position());

  const auto listSize = static_cast<std::uint32_t>(geometry.Tiles() * kTileTypeEntrySize);
  std::unique_ptr<std::uint8_t[]> list(new (std::nothrow) std::uint8_t[listSize]);
  if (!list) return status::kNoMemory;
  for (std::uint32_t i = 0; i < listSize; i += kTileTypeEntrySize)
    std::copy(kTileTypeEntry.begin(), kTileTypeEntry.end(), &list[i]);

  StoreBe32(&layout[oda_field::kTileTypeListLength], listSize);
  StoreBe32(&layout[oda_field::kRasterCodingLength], listSize + kRasterCodingBeyondList);
  StoreBe32(&layout[oda_field::kAttributesLength], listSize + kAttributesBeyondList);
  if (!out.WriteExact(layout.data() + kOdaFirstPieceSize, kOdaLayoutSize - kOdaFirstPieceSize))
    return status::kWriteFailed;
  if (!out.WriteExact(list.get(), static_cast<std::int32_t>(listSize))) return status::kWriteFailed;
  return status::kSuccess;
}

}  // namespace Orbimatix::Kernel::Codecs
