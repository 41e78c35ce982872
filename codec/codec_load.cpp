// fltLoad: open, probe, and hand over to the loader of the format found.
// SPDX-License-Identifier: MIT
#include "codec/codec.h"
#include "codec/format_probe.h"
#include "codec/format_table.h"
#include "common/scoped.h"

namespace Orbimatix::Kernel::Codecs {

// Opens the named file, lets ProbeFormat find out its format, and runs that format's loader on the
// same stream from where the probe left it. The loader is skipped when the probe fails, and the
// stream is closed before either status is returned.
std::int32_t Codec::fltLoad(Object* pDispatchObject) {
  auto* pDispatch = dynamic_cast<LOADDISPATCH*>(pDispatchObject);
  if (pDispatch == nullptr) return status::kWrongDispatch;
  if (pDispatch->pszFile == nullptr) return status::kNoFileName;
  if (pDispatch->pRedirects == nullptr || pDispatch->pBitmap == nullptr) return status::kWrongDispatch;
  KernelCodecsRedirects& io = *pDispatch->pRedirects;

  Stream* opened = io.Open(pDispatch->pszFile, file_mode::kOpen, file_access::kRead, file_share::kRead);
  if (opened == nullptr) return status::kOpenForLoadFailed;
  StreamScope stream(io, opened);
  Stream* fd = stream.get();

  ProbedFile found;
  std::int32_t result = ProbeFormat(io, fd, found);
  // The lookup needs no null check: a successful probe sets Format to one of the table's three
  // ids.
  if (result == status::kSuccess) result = FindCodecFormat(found.description.Format)->load(*pDispatch, found, fd);
  stream.Close();
  return result;
}

}  // namespace Orbimatix::Kernel::Codecs
