// VsiRedirects: the platform's open numbers as VSIFOpenL modes, and a close that asks the stream whether it failed.
// SPDX-License-Identifier: MIT
#include "gdal/vsi_redirects.h"

#include <cpl_vsi.h>

#include <string>

#include "gdal/vsi_stream.h"

namespace cals_gdal {

namespace K = Orbimatix::Kernel;

namespace {

// The VSIFOpenL mode for the platform's (mode, access), or null for a pair
// the virtual file layer cannot give.
const char* VsiMode(const char* name, std::int32_t mode, std::int32_t access) {
  namespace m = K::file_mode;
  const bool write = access == K::file_access::kWrite || access == K::file_access::kReadWrite;
  if (access < K::file_access::kRead || access > K::file_access::kReadWrite) return nullptr;
  VSIStatBufL stat{};
  const bool exists = VSIStatL(name, &stat) == 0;
  switch (mode) {
    case m::kOpen: return !exists ? nullptr : write ? "r+b" : "rb";
    case m::kCreateNew: return exists || !write ? nullptr : "w+b";
    case m::kCreate:
    case m::kTruncate: return write ? "w+b" : nullptr;
    case m::kOpenOrCreate: return !write ? (exists ? "rb" : nullptr) : exists ? "r+b" : "w+b";
    case m::kAppend: return write ? "ab" : nullptr;
    default: return nullptr;
  }
}

// The file layer's open; a close asks the stream's own Close (the one place a
// /vsimem/ or /vsizip/ file may report a failed write).
K::Codecs::KernelCodecsRedirects VsiTable() {
  K::Codecs::KernelCodecsRedirects table = K::Codecs::KernelCodecsRedirects::ForStreams();
  table.Open = [](const char* name, std::int32_t mode, std::int32_t access, std::int32_t) -> K::Stream* {
    if (name == nullptr) return nullptr;
    const char* vsiMode = VsiMode(name, mode, access);
    if (vsiMode == nullptr) return nullptr;
    return VsiStream::Open(name, vsiMode).release();
  };
  return table;
}

std::string VsiVerdict(K::Stream& stream) {
  auto* vsi = dynamic_cast<VsiStream*>(&stream);
  const bool complete = vsi != nullptr ? vsi->Close() : !stream.Failed();
  return complete ? std::string() : "writing the file failed (disk full, or a virtual file that cannot be written?)";
}

}  // namespace

VsiRedirects::VsiRedirects() : WatchedCloseRedirects(VsiTable(), VsiVerdict) {}

}  // namespace cals_gdal
