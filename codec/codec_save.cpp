// fltSave: check the request, create the file, run the format's save routine, close the file.
#include "binary_g4/binary_g4_file.h"
#include "cals/cals_header_writer.h"
#include "cals_tiled/oda_writer.h"
#include "codec/codec.h"
#include "common/scoped.h"
#include "faxbridge/fax_bridge.h"
#include "host/formats.h"

namespace Orbimatix::Kernel::Codecs {

std::int32_t Codec::fltSave(Object* pDispatchObject) {
  auto* pDispatch = dynamic_cast<SAVEDISPATCH*>(pDispatchObject);
  if (pDispatch == nullptr) return status::kWrongDispatch;
  if (pDispatch->nBits != 1) return status::kUnsupportedBits;
  if (pDispatch->pRedirects == nullptr || pDispatch->pBitmap == nullptr) return status::kWrongDispatch;

  CALSSAVEPROC::Routine routine;
  switch (pDispatch->nFormat) {
    case formats::kCalsType1: routine = &Codec::SaveCalsType1; break;
    case formats::kBinaryG4: routine = &Codec::SaveBinaryG4; break;
    case formats::kCalsType2: routine = &Codec::SaveTiledCals; break;
    // Refused before the file is created, so an existing file of that name
    // is not emptied by a request that cannot be carried out.
    default: return status::kUnsupportedSaveFormat;
  }

  KernelCodecsRedirects& io = *pDispatch->pRedirects;
  Stream* opened = io.Open(pDispatch->pszFile, file_mode::kCreate, file_access::kReadWrite, file_share::kWrite);
  if (opened == nullptr) return status::kOpenForSaveFailed;
  StreamScope stream(io, opened);

  const CALSSAVEPROC save(this, routine);
  const std::int32_t result = save.Invoke(pDispatch, stream.get());
  stream.Close();
  return result;
}

std::int32_t Codec::SaveCalsType1(SAVEDISPATCH* pDispatch, Stream* fd) {
  const Status header = WriteCalsHeader(fd, *pDispatch, nullptr, kHeaderModeType1);
  if (header < 1) return header;  // the bitmap has not been touched
  // With ViewPerspective 1 the coder takes the rows in stored order, which
  // the orientation record just written describes.
  ViewPerspectiveScope upright(*pDispatch->pBitmap, 1);
  return BridgeSaveRawFax(FaxSaveFor(*pDispatch, fd, *pDispatch->pBitmap));
}

std::int32_t Codec::SaveTiledCals(SAVEDISPATCH* pDispatch, Stream* fd) {
  return Codecs::SaveTiledCals(*pDispatch, fd);
}

std::int32_t Codec::SaveBinaryG4(SAVEDISPATCH* pDispatch, Stream* fd) { return Codecs::SaveBinaryG4(*pDispatch, fd); }

}  // namespace Orbimatix::Kernel::Codecs
