// VsiRedirects: the platform's open numbers as VSIFOpenL modes, and a Close that records failed writes.
#include "gdal/vsi_redirects.h"

#include <cpl_vsi.h>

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

}  // namespace

VsiRedirects::VsiRedirects()
    : state_(std::make_shared<State>()), table_(K::Codecs::KernelCodecsRedirects::ForStreams()) {
  table_.Open = [](const char* name, std::int32_t mode, std::int32_t access, std::int32_t) -> K::Stream* {
    if (name == nullptr) return nullptr;
    const char* vsiMode = VsiMode(name, mode, access);
    if (vsiMode == nullptr) return nullptr;
    return VsiStream::Open(name, vsiMode).release();
  };
  auto state = state_;
  table_.Close = [state](K::Stream* stream) {
    if (stream == nullptr) return;
    auto* vsi = dynamic_cast<VsiStream*>(stream);
    const bool complete = vsi != nullptr ? vsi->Close() : !stream->Failed();
    if (!complete) {
      std::lock_guard lock(state->mutex);
      if (state->failure.empty())
        state->failure = "writing the file failed (disk full, or a virtual file that cannot be written?)";
    }
    delete stream;
  };
}

std::string VsiRedirects::Failure() const {
  std::lock_guard lock(state_->mutex);
  return state_->failure;
}

}  // namespace cals_gdal
