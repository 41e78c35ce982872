// fltSave: check the request, create the file, run the format's save routine, close the file.
// SPDX-License-Identifier: MIT
#include "binary_g4/binary_g4_file.h"
#include "cals_tiled/oda_writer.h"
#include "codec/codec.h"
#include "codec/format_table.h"
#include "common/scoped.h"

namespace Orbimatix::Kernel::Codecs {

std::int32_t Codec::fltSave(Object* pDispatchObject) {
  auto* pDispatch = dynamic_cast<SAVEDISPATCH*>(pDispatchObject);
  if (pDispatch == nullptr) return status::kWrongDispatch;
  if (pDispatch->nBits != 1) return status::kUnsupportedBits;
  if (pDispatch->pRedirects == nullptr || pDispatch->pBitmap == nullptr) return status::kWrongDispatch;

  // Refused before the file is created, so an existing file of that name is
  // not emptied by a request that cannot be carried out.
  const CodecFormat* format = FindCodecFormat(pDispatch->nFormat);
  if (format == nullptr) return status::kUnsupportedSaveFormat;

  KernelCodecsRedirects& io = *pDispatch->pRedirects;
  Stream* opened = io.Open(pDispatch->pszFile, file_mode::kCreate, file_access::kReadWrite, file_share::kWrite);
  if (opened == nullptr) return status::kOpenForSaveFailed;
  StreamScope stream(io, opened);

  const CALSSAVEPROC save(this, format->save);
  const std::int32_t result = save.Invoke(pDispatch, stream.get());
  stream.Close();
  return result;
}

std::int32_t Codec::SaveTiledCals(SAVEDISPATCH* pDispatch, Stream* stream) {
  return Codecs::SaveTiledCals(*pDispatch, stream);
}

std::int32_t Codec::SaveBinaryG4(SAVEDISPATCH* pDispatch, Stream* stream) {
  return Codecs::SaveBinaryG4(*pDispatch, stream);
}

}  // namespace Orbimatix::Kernel::Codecs
