// fltLoad: open, probe, read the header, and hand over to the Type 1, Type 2 or binary G4 loader.
#include "binary_g4/binary_g4_file.h"
#include "cals/cals_header_keys.h"
#include "cals/cals_header_reader.h"
#include "cals_tiled/oda_reader.h"
#include "codec/codec.h"
#include "common/scoped.h"
#include "faxbridge/fax_bridge.h"
#include "host/formats.h"

namespace Orbimatix::Kernel::Codecs {

namespace {
// The G4 image of a Type 1 file follows the 2048-byte header; the coder
// reads from there itself. Any coder result of 1 or more is success.
std::int32_t LoadCalsType1(LOADDISPATCH& pDispatch, LOADINFO& info, Stream* fd) {
  info.Format = formats::kFaxDecode;
  info.Offset = kCalsHeaderSize;
  if (pDispatch.pFileInfo != nullptr) pDispatch.pFileInfo->ViewPerspective = pDispatch.pBitmap->ViewPerspective;
  const std::int32_t result = BridgeLoadRawFax(FaxLoadFor(pDispatch, fd, info));
  return result >= 1 ? status::kSuccess : result;
}
}  // namespace

std::int32_t Codec::fltLoad(Object* pDispatchObject) {
  auto* pDispatch = dynamic_cast<LOADDISPATCH*>(pDispatchObject);
  if (pDispatch == nullptr) return status::kWrongDispatch;
  LOADINFO info;
  if (pDispatch->pszFile == nullptr) return status::kNoFileName;
  if (pDispatch->pRedirects == nullptr || pDispatch->pBitmap == nullptr) return status::kWrongDispatch;
  KernelCodecsRedirects& io = *pDispatch->pRedirects;

  Stream* opened = io.Open(pDispatch->pszFile, file_mode::kOpen, file_access::kRead, file_share::kRead);
  if (opened == nullptr) return status::kOpenForLoadFailed;
  StreamScope stream(io, opened);
  Stream* fd = stream.get();

  std::int32_t result;
  BinaryG4Header probe{};
  if (io.Read(fd, &probe, sizeof probe) != sizeof probe) {
    result = status::kReadFailed;
  } else if (ValidateBinaryG4Header(probe) == status::kSuccess) {
    result = LoadBinaryG4(*pDispatch, probe, fd);
  } else {
    // A header without rtype or dtype record is read as Type 1, the format's default.
    std::int32_t rasterType = kRasterType1;
    result = ReadCalsHeader(io, fd, info, &rasterType);
    if (result == status::kSuccess) {
      result = rasterType == kRasterType1 ? LoadCalsType1(*pDispatch, info, fd)
                                          : LoadTiledCals(*pDispatch, info, fd, rasterType);
    }
  }
  stream.Close();
  return result;
}

}  // namespace Orbimatix::Kernel::Codecs
