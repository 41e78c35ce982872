// WriteCalsHeader: the canonical sixteen 128-byte records, each in one write.
// SPDX-License-Identifier: MIT
#include "cals/cals_header_writer.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "cals/cals_header_keys.h"
#include "cals_tiled/oda_writer.h"
#include "host/orientation.h"

namespace Orbimatix::Kernel::Codecs {

// Writes a bitmap's text header as space-padded 128-byte records in fixed order, from the stream's
// current position and without seeking. WriteCalsHeader checks mode, pointers and dimensions
// before its first write, but looks up the orientation later, so a bad ViewPerspective fails after
// seven records have gone out. In Type 2 mode it ends by handing the same stream and position
// pointer to WriteOdaLayoutPrefix.
std::int32_t RorientFromViewPerspective(std::int32_t viewPerspective, std::int32_t& lineProgression,
                                        std::int32_t& pelPath) {
  // Keeps the 1-based value inside the table; on failure both outputs stay as the caller set them.
  if (viewPerspective < 1 || viewPerspective > 8) return status::kBadParameter;
  pelPath = kRorientAngles[viewPerspective - 1].pelPath;
  lineProgression = kRorientAngles[viewPerspective - 1].lineProgression;
  return status::kSuccess;
}

std::int32_t FormatFiveDigits(std::int32_t value, char* destination) {
  // 1728 gives quotients 0, 1, 7, 2, 8, so "01728". The value must be 0 to 99999: 100000 would
  // make the first quotient 10, which is no digit.
  static constexpr std::int32_t kDivisors[5] = {10000, 1000, 100, 10, 1};
  for (int i = 0; i < 5; ++i) {
    const std::int32_t q = value / kDivisors[i];
    destination[i] = static_cast<char>('0' + q);
    value -= q * kDivisors[i];
  }
  return 5;
}

Status WriteCalsHeader(Stream* stream, SAVEDISPATCH& save, std::uint32_t* position, std::int32_t mode) {
  if (mode != kHeaderModeType2 && mode != kHeaderModeType1) return status::kBadParameter;
  if (save.pRedirects == nullptr || save.pBitmap == nullptr) return status::kWrongDispatch;
  const BitmapHandle& bitmap = *save.pBitmap;
  // rpelcnt holds a 0 and five digits: larger or negative sizes would be
  // misstated, so nothing is written for them.
  if (bitmap.Width < 0 || bitmap.Height < 0 || bitmap.Width > kCalsMaxDimension ||
      bitmap.Height > kCalsMaxDimension)
    return status::kImageTooLargeForFormat;

  KernelCodecsRedirects& io = *save.pRedirects;
  char record[kCalsRecordSize];
  auto put = [&](std::string_view text) -> bool {
    // Refilling with spaces keeps the tail of a longer previous record out of this one. The copy
    // has no bound of its own, so text must not exceed 128 characters.
    std::memset(record, ' ', sizeof record);
    std::memcpy(record, text.data(), text.size());
    return io.Write(stream, record, kCalsRecordSize) == kCalsRecordSize;
  };

  static constexpr std::string_view kFixed[] = {"srcdocid: NONE", "dstdocid: NONE", "txtfilid: NONE",
                                                "figid: NONE",    "srcgph: NONE",   "doccls: UNCLASS"};
  for (std::string_view text : kFixed)
    if (!put(text)) return status::kWriteFailed;
  if (!put(mode == kHeaderModeType2 ? "rtype: 2" : "rtype: 1")) return status::kWriteFailed;

  std::int32_t lineProgression = 0, pelPath = 0;
  const std::int32_t orient = RorientFromViewPerspective(bitmap.ViewPerspective, lineProgression, pelPath);
  if (orient != status::kSuccess) return orient;

  char text[32];
  // The pel path comes first in the record, the reverse of the lookup's output order.
  std::snprintf(text, sizeof text, "rorient: %03d,%03d", pelPath, lineProgression);
  if (!put(text)) return status::kWriteFailed;

  // "rpelcnt: 0WWWWW,0HHHHH"
  std::memcpy(text, "rpelcnt: 0", 10);
  // Width fills bytes 10 to 14 and height 17 to 21, so 1728 by 2200 gives "rpelcnt:
  // 001728,002200". No terminator is written, hence the explicit length of 22 below.
  FormatFiveDigits(bitmap.Width, text + 10);
  std::memcpy(text + 15, ",0", 2);
  FormatFiveDigits(bitmap.Height, text + 17);
  if (!put(std::string_view(text, 22))) return status::kWriteFailed;

  // Only the horizontal resolution counts: 250 falls in the 240 step and is written as "0240".
  std::snprintf(text, sizeof text, "rdensty: %04d", CalsDensityStep(bitmap.XResolution));
  if (!put(text)) return status::kWriteFailed;
  if (!put("notes: NONE")) return status::kWriteFailed;
  for (std::size_t r = kCalsRecordsRead; r < kCalsRecordCount; ++r)
    if (!put("")) return status::kWriteFailed;

  if (mode == kHeaderModeType1) return status::kSuccess;
  return WriteOdaLayoutPrefix(stream, save, position);
}

}  // namespace Orbimatix::Kernel::Codecs
