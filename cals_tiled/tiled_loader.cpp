// LoadTiledCals: from the ODA stream of a Type 2 file to the tile directory, then the fax coder's decode.
#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <optional>

#include "cals/cals_header_keys.h"
#include "cals/cals_header_reader.h"
#include "cals_tiled/ber_length.h"
#include "cals_tiled/descriptor_walk.h"
#include "cals_tiled/oda_reader.h"
#include "cals_tiled/oda_stream.h"
#include "cals_tiled/oda_window.h"
#include "cals_tiled/tile_arrays.h"
#include "cals_tiled/tile_limit.h"
#include "faxbridge/fax_bridge.h"
#include "host/formats.h"

namespace Orbimatix::Kernel::Codecs {

namespace {

constexpr std::uint64_t kMaxPosition = std::numeric_limits<std::uint32_t>::max();

// Header form, from offset 2048: the document profile (A0 with a short
// length, or 81 len), skipped by its length; at most five A2 descriptors,
// skipped; then the stream stands at the content portion's tag A3. An 82 or
// 84 profile length is skipped by its value, other long forms by the byte
// after the form, as 81. Tells whether the profile length was short.
Status SkipToContentPortion(OdaStream& in, std::uint8_t* work, bool& shortProfile) {
  in.SeekTo(kCalsHeaderSize);
  if (!in.ReadExact(work, 8)) return status::kReadFailed;
  shortProfile = work[1] < 0x80;
  const std::optional<std::int64_t> rest = SeekPastElement(work);
  in.SeekBy(rest ? *rest : std::int64_t{work[2]} - 5);
  return WalkDescriptors(in, work);
}

// Variant B, behind a short-form profile:
//   A3 8n <n bytes>   content portion, long form
//   31 len ...        attribute SET, short form, skipped whole
//   30 8m <m bytes>   tile container, long form; the first tile follows
// Leaves the stream at the first tile's header.
Status EnterContainerAfterSet(const std::uint8_t* w, OdaStream& in) {
  if (!IsReadLongForm(w[1])) return status::kNotThisFormat;
  const std::size_t set = BerHeaderSize(w[1]);
  if (w[set] != kTagSet) return status::kNotThisFormat;
  const std::size_t afterSet = set + 2 + w[set + 1];
  in.SeekBy(static_cast<std::int64_t>(afterSet) - static_cast<std::int64_t>(kWindowSize));
  std::uint8_t c[kLongHeaderSize];
  if (!in.ReadExact(c, sizeof c)) return status::kReadFailed;
  if (c[0] != kTagSequence || !IsReadLongForm(c[1])) return status::kNotThisFormat;
  const std::int64_t header = BerHeaderSize(c[1]);
  in.SeekBy(header - static_cast<std::int64_t>(sizeof c));
  return status::kSuccess;
}

// What a tile-type entry of the INTEGER form 02 01 v says of its tile; any
// other form is taken for coded data, as the writer always writes.
enum TileType : std::uint8_t { kNullBackground = 0, kNullForeground = 1, kCodedTile = 2 };
constexpr std::uint8_t kTagInteger = 0x02;

// The tile-type list, A9 and a length: exactly 3 bytes per tile whatever
// the length says; a short length must say so, a long one is not used, an
// indefinite one must end with 00 00 after the entries. Each entry is read
// (one call of 3 bytes) into `types`; an INTEGER entry other than 0, 1 or 2
// is -9.
Status ReadTileTypeList(OdaStream& in, std::uint8_t* work, std::uint32_t tiles, std::uint8_t* types) {
  const std::int64_t entries = std::int64_t{tiles} * static_cast<std::int64_t>(kTileTypeEntrySize);
  std::uint8_t h[2];
  if (!in.ReadExact(h, 2)) return status::kReadFailed;
  const bool indefinite = h[1] == kBerIndefiniteLength;
  if (!indefinite) {
    if (h[1] & 0x80) {
      // At most 127 length bytes: they fit the work buffer.
      if (!in.ReadExact(work, static_cast<std::int32_t>(BerHeaderSize(h[1]) - 2))) return status::kReadFailed;
    } else if (h[1] != entries) {
      return status::kNotThisFormat;
    }
  }
  for (std::uint32_t i = 0; i < tiles; ++i) {
    std::uint8_t e[kTileTypeEntrySize];
    if (!in.ReadExact(e, sizeof e)) return status::kReadFailed;
    types[i] = kCodedTile;
    if (e[0] == kTagInteger && e[1] == 1) {
      if (e[2] > kCodedTile) return status::kNotThisFormat;
      types[i] = e[2];
    }
  }
  if (!indefinite) return status::kSuccess;
  if (!in.ReadExact(h, 2)) return status::kReadFailed;
  return h[0] == 0 && h[1] == 0 ? status::kSuccess : status::kNotThisFormat;
}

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

// The tile container, 30 or 24, after any 00 bytes (ends of indefinite
// elements), its tag and first length byte within the 128 bytes read. Its
// length is not used; the stream is left at its content.
Status EnterContainer(OdaStream& in, std::uint8_t* c) {
  if (!in.ReadExact(c, kContainerProbeSize)) return status::kReadFailed;
  std::size_t j = 0;
  while (j < kContainerProbeSize - 1 && c[j] == 0) ++j;
  if (j == kContainerProbeSize - 1) return status::kNotThisFormat;
  if (c[j] != kTagSequence && c[j] != kTagConstructedOctetString) return status::kNotThisFormat;
  const std::size_t header = BerHeaderSize(c[j + 1]);
  in.SeekBy(static_cast<std::int64_t>(j + header) - static_cast<std::int64_t>(kContainerProbeSize));
  return status::kSuccess;
}

// Tiles back to back, each 04 with a short, 81, 82 or 84 length:
//   04 len data | 04 81 len data | 04 82 len(2) data | 04 84 len(4) data
// Offsets count from the first tile's header; the directory is uint32, so a
// tile whose end lies beyond 4 GiB of the file is refused.
Status ReadTileDirectory(OdaStream& in, FAXTILEINFO& tileInfo, std::uint64_t base) {
  std::uint64_t r = 0;
  for (std::uint32_t i = 0; i < tileInfo.uTiles; ++i) {
    std::uint8_t h[8];
    if (!in.ReadExact(h, sizeof h)) return status::kReadFailed;
    if (h[0] != kTagOctetString) return status::kNotThisFormat;
    const std::optional<std::uint32_t> length = BerContentLength(h);
    if (!length) return status::kNotThisFormat;
    const std::uint32_t size = *length;
    const std::uint32_t header = BerHeaderSize(h[1]);
    const std::uint64_t offset = r + header;
    r = offset + size;
    if (base + r > kMaxPosition) return status::kNotThisFormat;
    tileInfo.pSizes[i] = size;
    tileInfo.pOffsets[i] = static_cast<std::uint32_t>(offset);
    in.SeekBy(std::int64_t{size} + header - static_cast<std::int64_t>(sizeof h));
  }
  return status::kSuccess;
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
  if (rasterType == kRasterType2Header) {
    bool shortProfile = false;
    if (const Status s = SkipToContentPortion(in, work, shortProfile); s != status::kSuccess) return s;
    if (!in.ReadExact(work, kWindowSize)) return status::kReadFailed;
    if (work[0] != kTagContentPortion) return status::kNotThisFormat;
    if (shortProfile) {
      if (const Status s = EnterContainerAfterSet(work, in); s != status::kSuccess) return s;
      atFirstTile = true;
    } else {
      // Variant A; a window without the anchor leaves the stream at its end.
      if (const Status s = ScanWindow(work, in, {}); s != status::kSuccess) return s;
    }
  }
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
  if (first < 0 || static_cast<std::uint64_t>(first) > kMaxPosition) return status::kNotThisFormat;
  info.Offset = static_cast<std::uint32_t>(first);
  if (const Status s = ReadTileDirectory(in, tileInfo, info.Offset); s != status::kSuccess) return s;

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
