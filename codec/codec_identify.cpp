// fltInfo: probe for the binary G4 header, else read the CALS header, and fill the host's FILEINFO.
#include "binary_g4/binary_g4_header.h"
#include "cals/cals_header_reader.h"
#include "codec/codec.h"
#include "host/formats.h"
#include "host/orientation.h"

namespace Orbimatix::Kernel::Codecs {

namespace {
// Rows padded to 32-bit words; SizeMem is a 32-bit field and keeps the low
// 32 bits of the product.
std::int32_t SizeMem(std::int32_t width, std::int32_t height) {
  const std::int64_t row = ((static_cast<std::int64_t>(width) + 31) / 8) & ~std::int64_t{3};
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(row * height)));
}
}  // namespace

std::int32_t Codec::fltInfo(Object* pDispatchObject) {
  auto* pDispatch = dynamic_cast<INFODISPATCH*>(pDispatchObject);
  if (pDispatch == nullptr || pDispatch->pRedirects == nullptr || pDispatch->pInfo == nullptr)
    return status::kWrongDispatch;
  KernelCodecsRedirects& io = *pDispatch->pRedirects;
  Stream* fd = pDispatch->fd;
  FILEINFO& out = *pDispatch->pInfo;

  LOADINFO info;
  io.Seek(fd, 0, kSeekBegin);
  BinaryG4Header probe{};
  if (io.Read(fd, &probe, sizeof probe) != sizeof probe) return status::kReadFailed;

  if (ValidateBinaryG4Header(probe) == status::kSuccess) {
    out.Format = formats::kBinaryG4;
    out.Compression = "CCITT G4";
    out.Width = probe.ImageWidth;
    out.Height = probe.ImageHeight;
    out.XResolution = probe.Resolution;
    out.YResolution = probe.Resolution;
    out.ViewPerspective = probe.OrientationMarker == kUprightOrientationMarker ? 1 : 6;
  } else {
    // A header without rtype or dtype record is read as Type 1, the format's default.
    std::int32_t rasterType = kRasterType1;
    const Status read = ReadCalsHeader(io, fd, info, &rasterType);
    if (read != status::kSuccess) return read;
    const bool type1 = rasterType == kRasterType1;
    out.Format = type1 ? formats::kCalsType1 : formats::kCalsType2;
    out.Compression = type1 ? "CALS Raster" : "CCITT G4,Tiled";
    out.Width = info.Width;
    out.Height = info.Height;
    out.XResolution = info.XResolution;  // one resolution for both directions
    out.YResolution = info.XResolution;
    out.ViewPerspective = ViewPerspectiveFromFlags(info.Flags);
  }
  out.BitsPerPixel = 1;
  out.Order = 0;
  out.SizeMem = SizeMem(out.Width, out.Height);
  return status::kSuccess;
}

}  // namespace Orbimatix::Kernel::Codecs
