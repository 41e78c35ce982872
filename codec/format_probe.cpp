// ProbeFormat: the binary G4 header first, the CALS header otherwise, and the description identify reports.
// SPDX-License-Identifier: MIT
#include "codec/format_probe.h"

#include "host/formats.h"
#include "host/orientation.h"

namespace Orbimatix::Kernel::Codecs {

namespace {
// The format records no orientation beyond the marker: upright, or turned
// (ViewPerspective 6).
constexpr std::int32_t kBinaryG4TurnedView = 6;

void DescribeBinaryG4(const BinaryG4Header& header, FILEINFO& out) {
  out.Format = formats::kBinaryG4;
  out.Width = header.ImageWidth;
  out.Height = header.ImageHeight;
  out.XResolution = header.Resolution;
  out.YResolution = header.Resolution;
  const bool upright = header.OrientationMarker == kUprightOrientationMarker;
  out.ViewPerspective = upright ? kUprightViewPerspective : kBinaryG4TurnedView;
}

void DescribeCals(const LOADINFO& info, std::int32_t rasterType, FILEINFO& out) {
  out.Format = rasterType == kRasterType1 ? formats::kCalsType1 : formats::kCalsType2;
  out.Width = info.Width;
  out.Height = info.Height;
  out.XResolution = info.XResolution;  // one resolution for both directions
  out.YResolution = info.XResolution;
  out.ViewPerspective = ViewPerspectiveFromFlags(info.Flags);
}
}  // namespace

Status ProbeFormat(KernelCodecsRedirects& redirects, Stream* stream, ProbedFile& found) {
  if (redirects.Read(stream, &found.binaryHeader, sizeof found.binaryHeader) != sizeof found.binaryHeader)
    return status::kReadFailed;
  if (ValidateBinaryG4Header(found.binaryHeader) == status::kSuccess) {
    DescribeBinaryG4(found.binaryHeader, found.description);
  } else {
    const Status read = ReadCalsHeader(redirects, stream, found.loadInfo, &found.rasterType);
    if (read != status::kSuccess) return read;
    DescribeCals(found.loadInfo, found.rasterType, found.description);
  }
  return status::kSuccess;
}

}  // namespace Orbimatix::Kernel::Codecs
