// ReadOdaLayout: the bare form's document profile path, from the first 8 bytes to the tile-type list.
// SPDX-License-Identifier: MIT
#include "cals_tiled/oda_reader.h"

#include <optional>

#include "cals/cals_header_reader.h"
#include "cals_tiled/ber_length.h"
#include "cals_tiled/descriptor_walk.h"
#include "cals_tiled/oda_stream.h"
#include "cals_tiled/oda_window.h"
#include "cals_tiled/tile_limit.h"
#include "host/orientation.h"

namespace Orbimatix::Kernel::Codecs {

namespace {

// Without an A6 element in the fourth descriptor a bare file reads as 090,270.
constexpr std::int32_t kDefaultPelPath = 90;
constexpr std::int32_t kDefaultLineProgression = 270;
constexpr std::int32_t kDefaultResolution = 200;
constexpr std::uint32_t kDefaultFlags = orientation::k090_270;

std::int32_t PelPathAngle(std::uint8_t code) {
  switch (code) {
    case 0: return 0;
    case 1: return 90;
    case 2: return 180;
    default: return 270;
  }
}

std::int32_t LineProgressionAngle(std::uint8_t code) { return code == 1 ? 90 : 270; }

// The rest of the fourth descriptor, d[0..n-1]. From the first A6 (the
// presentation attributes) on, every pel path (80 01 p) and line progression
// (81 01 l) replaces the angle before it and the Flags bit is set anew at
// each position; the first pel spacing (A0 06 02 01 N) that changes the
// resolution from 200 decides it. A pattern cut off by the end of the rest
// is not met.
void ScanOrientedDescriptor(const std::uint8_t* d, std::size_t n, LOADINFO& info) {
  auto holds = [&](std::size_t i, std::initializer_list<std::uint8_t> pattern, std::size_t needed) {
    if (i + needed > n) return false;
    std::size_t k = i;
    for (std::uint8_t b : pattern)
      if (d[k++] != b) return false;
    return true;
  };
  bool presentation = false;
  std::int32_t pelPath = kDefaultPelPath;
  std::int32_t lineProgression = kDefaultLineProgression;
  for (std::size_t i = 0; i < n; ++i) {
    if (d[i] == 0xa6) presentation = true;
    if (!presentation) continue;
    if (holds(i, {0x80, 0x01}, 3)) pelPath = PelPathAngle(d[i + 2]);
    if (holds(i, {0x81, 0x01}, 3)) lineProgression = LineProgressionAngle(d[i + 2]);
    info.Flags = 0;
    SetOrientationFlag(lineProgression, pelPath, info.Flags);
    if (holds(i, {0xa0, 0x06, 0x02, 0x01}, 5) && info.XResolution == kDefaultResolution)
      info.XResolution = ResolutionOfPelSpacing(d[i + 4]);
  }
}

}  // namespace

// Stream layout from offset 0:
//   A0 81 len              document profile, skipped by its length
//   A2 ... (at most five)  layout object descriptors; the fourth is scanned
//   A3 ...                 content portion: a 256-byte window from its tag
Status ReadOdaLayout(DUMMYDISPATCH& dispatch, Stream* stream, LOADINFO& info, std::int32_t* rasterType,
                     const std::uint8_t first8[8]) {
  *rasterType = kRasterType2Bare;
  info.XResolution = kDefaultResolution;
  info.Flags |= kDefaultFlags;
  if (first8[1] != 0x81) return status::kNotThisFormat;

  OdaStream in(*dispatch.pRedirects, stream);
  in.SeekTo(std::int64_t{first8[2]} + 3);

  std::uint8_t work[kWorkBufferSize];
  // The fourth descriptor is read whole into the work buffer: a rest that
  // is negative (an element shorter than the 8 bytes read), larger than the
  // buffer, or without a length form is refused.
  const Status walked = WalkDescriptors(in, work, [&info](OdaStream& stream, std::uint8_t* buffer) {
    const std::optional<std::int64_t> rest = SeekPastElement(buffer);
    if (!rest || *rest < 0 || *rest > static_cast<std::int64_t>(kWorkBufferSize)) return status::kNotThisFormat;
    const auto n = static_cast<std::int32_t>(*rest);
    if (n > 0 && !stream.ReadExact(buffer, n)) return status::kReadFailed;
    ScanOrientedDescriptor(buffer, static_cast<std::size_t>(n), info);
    return status::kSuccess;
  });
  if (walked != status::kSuccess) return walked;

  if (!in.ReadExact(work, kWindowSize)) return status::kReadFailed;
  info.Width = 0;
  info.Height = 0;
  const Status scanned = ScanWindow(work, in, {.presentationOpensZeroPair = true, .size = &info});
  if (scanned != status::kSuccess) return scanned;
  // Sizes are unsigned in the stream; one that is 0, beyond 31 bits, or
  // gives more tiles than the loader takes does not describe a loadable
  // image.
  if (!Type2CanTile(TileGeometryFor(info.Width, info.Height))) return status::kNotThisFormat;
  return status::kSuccess;
}

}  // namespace Orbimatix::Kernel::Codecs
