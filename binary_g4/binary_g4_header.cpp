// Decoding and checking the binary G4 header in place, and building and writing it for a save.
// SPDX-License-Identifier: MIT
#include "binary_g4/binary_g4_header.h"

#include <cstring>

#include "binary_g4/binary_g4_layout.h"
#include "common/byte_order.h"

namespace Orbimatix::Kernel::Codecs {

namespace {
// AuxiliaryGridFor yields at most 3 rows by 2 columns, so a saved header never states more than
// these 6 entries.
inline constexpr std::uint8_t kMaxAuxTileCount = 6;

// What the header can state: WidthBytes x 8 must come out non-zero modulo
// 65536 and ImageHeight must hold the height itself, not its low bits.
inline constexpr std::int32_t kMinWidth = 1;
inline constexpr std::int32_t kMaxWidth = 8191 * 8;
inline constexpr std::int32_t kMinHeight = 1;
inline constexpr std::int32_t kMaxHeight = 0xFFFF;

// The product is cut to 16 bits: 8191 bytes give 65528 pixels, while 8192 give 65536, which wraps
// to 0 and is refused by Accepted as an image width.
std::uint16_t PixelsFromBytes(std::uint16_t bytes) { return static_cast<std::uint16_t>(bytes * 8u); }

// Decodes every multi-byte field but Resolution, whose order depends on the
// signature being valid.
void DecodeFields(BinaryG4Header& h) {
  using byte_order::Big;
  using byte_order::Little;
  h.Signature = Little(h.Signature);
  h.ImageHeight = Little(h.ImageHeight);
  // WidthBytes and ImageWidth share storage, so this overwrites the stored byte count. A block
  // must therefore be decoded only once; a second pass would multiply the width by 8 again.
  h.ImageWidth = PixelsFromBytes(Little(h.WidthBytes));
  h.DataOffset = Big(h.DataOffset);
  h.AuxTableOffset = Little(h.AuxTableOffset);
  h.AuxHeightDiv8 = Little(h.AuxHeightDiv8);
  h.AuxWidth = PixelsFromBytes(Little(h.AuxWidthBytes));
  h.Reserved22 = Big(h.Reserved22);
  h.FormatFlag = Big(h.FormatFlag);
  h.OrientationMarker = Little(h.OrientationMarker);
  h.Reserved34 = Little(h.Reserved34);
}

// Expects fields already in host order. Resolution plays no part, as it is still in file order
// here.
bool Accepted(const BinaryG4Header& h) {
  if (h.Signature != kBinaryG4Signature && h.Signature != kBinaryG4SignatureBigEndianResolution) return false;
  if (h.ImageHeight == 0 || h.ImageWidth == 0) return false;
  if (h.AuxTileCount > kMaxAuxTileCount) return false;
  if (h.FormatFlag > 1) return false;
  // The kind only has to be one of the two known values; ReadBinaryG4Directory is not given it and
  // goes by the entries themselves.
  if (h.DirectoryKind != kBinaryG4DirectoryNumbered && h.DirectoryKind != kBinaryG4DirectoryPositional) return false;
  return h.Reserved13 == 0 && h.Reserved27 == 0 && h.Reserved37 == 0 && h.Reserved40 == 0 && h.Reserved34 == 0;
}

// The auxiliary table covers the bitmap's first 1 to 3 tile rows and 1 or 2
// tile columns, one 4-byte entry per tile; nothing reads it.
struct AuxiliaryGrid {
  std::uint32_t rows, columns;
};

AuxiliaryGrid AuxiliaryGridFor(std::uint32_t width, std::uint32_t height) {
  // The comparisons are strict: a height of exactly two tile sides still counts as 2 rows, and one
  // line more makes it 3.
  const std::uint32_t rows = height > 2 * kFaxTileSide ? 3 : height > kFaxTileSide ? 2 : 1;
  const std::uint32_t columns = width > kFaxTileSide ? 2 : 1;
  return {rows, columns};
}

// Leaves the multi-byte fields in file order, ready to be written as they stand. The bitmap must
// already have passed BinaryG4HeaderCanState, because the 16-bit casts below would silently drop
// high bits.
void BuildHeader(const BitmapHandle& bitmap, BinaryG4Header& h) {
  using byte_order::Big;
  using byte_order::Little;
  const auto width = static_cast<std::uint32_t>(bitmap.Width);
  const auto height = static_cast<std::uint32_t>(bitmap.Height);
  const std::uint32_t tiles = BinaryG4TileCount(width, height);
  const AuxiliaryGrid aux = AuxiliaryGridFor(width, height);
  const bool numbered = tiles <= kBinaryG4MaxNumberedTiles;

  // Clears the reserved fields too, which Accepted requires to be 0 on loading, except Reserved22,
  // which it does not test.
  std::memset(&h, 0, sizeof h);
  h.OrientationMarker = Little(kUprightOrientationMarker);
  h.Signature = Little(kBinaryG4Signature);
  h.ImageHeight = Little(static_cast<std::uint16_t>(height));
  h.WidthBytes = Little(static_cast<std::uint16_t>(BinaryG4WidthBytes(bitmap.Width)));
  h.TileCountByte = numbered ? static_cast<std::uint8_t>(tiles) : 0;
  h.AuxTileCount = static_cast<std::uint8_t>(aux.rows * aux.columns);
  // Needs AuxTileCount from the line above. With 10 tiles and 6 auxiliary entries the data starts
  // at 128 + 4 x 16 = 192 and the auxiliary table at 128 + 40 = 168, matching the order in which
  // SaveTiles reserves them.
  h.DataOffset = Big(kBinaryG4DirectoryOffset + kBinaryG4EntrySize * (tiles + h.AuxTileCount));
  h.AuxTableOffset = Little(kBinaryG4DirectoryOffset + kBinaryG4EntrySize * tiles);
  h.AuxHeightDiv8 = Little(static_cast<std::uint16_t>(kFaxTileSide * aux.rows / 8));
  h.AuxWidthBytes = Little(static_cast<std::uint16_t>(kFaxTileSide * aux.columns / 8));
  h.DirectoryKind = numbered ? kBinaryG4DirectoryNumbered : kBinaryG4DirectoryPositional;
  h.FormatFlag = Big(std::uint16_t{1});
  // 200 dpi is the format's default and is stored as 0.
  const auto resolution = static_cast<std::uint16_t>(bitmap.XResolution);
  // Only the horizontal resolution is kept; LoadInfoFor hands it back for both axes.
  h.Resolution = resolution == kBinaryG4DefaultResolution ? 0 : Little(resolution);
}
}  // namespace

// The comparisons are signed, so negative dimensions are refused before BuildHeader casts them to
// unsigned.
bool BinaryG4HeaderCanState(const BitmapHandle& bitmap) {
  return bitmap.Width >= kMinWidth && bitmap.Width <= kMaxWidth && bitmap.Height >= kMinHeight &&
         bitmap.Height <= kMaxHeight;
}

Status ValidateBinaryG4Header(BinaryG4Header& header) {
  DecodeFields(header);
  if (!Accepted(header)) return status::kNotThisFormat;
  // Zero reads the same in either byte order, so it can be tested before the order is chosen.
  if (header.Resolution == 0)
    header.Resolution = kBinaryG4DefaultResolution;
  else if (header.Signature == kBinaryG4SignatureBigEndianResolution)
    header.Resolution = byte_order::Big(header.Resolution);
  else
    header.Resolution = byte_order::Little(header.Resolution);
  return status::kSuccess;
}

// On a fresh stream this ends at offset 128 (41 + 87), where SaveTiles reserves the directory
// without seeking.
Status WriteBinaryG4Header(Stream* stream, SAVEDISPATCH& save, BinaryG4Header& header) {
  if (!BinaryG4HeaderCanState(*save.pBitmap)) return status::kImageTooLargeForFormat;
  BuildHeader(*save.pBitmap, header);
  KernelCodecsRedirects& io = *save.pRedirects;
  if (io.Write(stream, &header, sizeof header) != sizeof header) return status::kWriteFailed;
  static constexpr std::uint8_t kPadding[kBinaryG4PaddingSize] = {};
  if (io.Write(stream, kPadding, sizeof kPadding) != sizeof kPadding) return status::kWriteFailed;
  return status::kSuccess;
}

}  // namespace Orbimatix::Kernel::Codecs
