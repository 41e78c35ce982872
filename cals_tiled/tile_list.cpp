// The tile area of both Type 2 forms: the way in, the tile-type list, the container and the tile headers.
// SPDX-License-Identifier: MIT
#include "cals_tiled/tile_list.h"

#include <optional>

#include "cals/cals_header_keys.h"
#include "cals_tiled/ber_length.h"
#include "cals_tiled/descriptor_walk.h"
#include "cals_tiled/oda_layout.h"
#include "cals_tiled/oda_window.h"

namespace Orbimatix::Kernel::Codecs {

namespace {

constexpr std::uint8_t kTagInteger = 0x02;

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

}  // namespace

Status EnterHeaderFormTiles(OdaStream& in, std::uint8_t* work, bool& atFirstTile) {
  bool shortProfile = false;
  if (const Status s = SkipToContentPortion(in, work, shortProfile); s != status::kSuccess) return s;
  if (!in.ReadExact(work, kWindowSize)) return status::kReadFailed;
  if (work[0] != kTagContentPortion) return status::kNotThisFormat;
  if (shortProfile) {
    if (const Status s = EnterContainerAfterSet(work, in); s != status::kSuccess) return s;
    atFirstTile = true;
    return status::kSuccess;
  }
  // Variant A; a window without the anchor leaves the stream at its end.
  return ScanWindow(work, in, {});
}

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
      types[i] = e[2];
      if (e[2] > kCodedTile) return status::kNotThisFormat;
    }
  }
  if (!indefinite) return status::kSuccess;
  if (!in.ReadExact(h, 2)) return status::kReadFailed;
  return h[0] == 0 && h[1] == 0 ? status::kSuccess : status::kNotThisFormat;
}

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

Status ReadTileDirectory(OdaStream& in, FAXTILEINFO& tileInfo, std::uint64_t base, std::uint32_t& walked) {
  std::uint64_t r = 0;
  walked = 0;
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
    if (base + r > kType2MaxPosition) return status::kNotThisFormat;
    tileInfo.pSizes[i] = size;
    tileInfo.pOffsets[i] = static_cast<std::uint32_t>(offset);
    in.SeekBy(std::int64_t{size} + header - static_cast<std::int64_t>(sizeof h));
    walked = i + 1;
  }
  return status::kSuccess;
}

}  // namespace Orbimatix::Kernel::Codecs
