// fltInfo: probe the stream from its start and fill the host's FILEINFO with what the format's header states.
// SPDX-License-Identifier: MIT
#include "codec/codec.h"
#include "codec/format_probe.h"
#include "codec/format_table.h"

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

  io.Seek(fd, 0, kSeekBegin);
  ProbedFile found;
  const Status probed = ProbeFormat(io, fd, found);
  if (probed != status::kSuccess) return probed;

  FILEINFO& out = *pDispatch->pInfo;
  out = found.description;
  out.Compression = FindCodecFormat(out.Format)->compression;
  out.BitsPerPixel = 1;
  out.Order = 0;
  out.SizeMem = SizeMem(out.Width, out.Height);
  return status::kSuccess;
}

}  // namespace Orbimatix::Kernel::Codecs
