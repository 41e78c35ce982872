// The served Open and the guarded Close: check the stream, sync it, then let the file table release it.
#include "tools/guarded_redirects.h"

#include <unistd.h>

#include "host/stream.h"

namespace cals_tool {

using Orbimatix::Kernel::FileStream;
using Orbimatix::Kernel::Stream;
using Orbimatix::Kernel::Codecs::KernelCodecsRedirects;

GuardedRedirects::GuardedRedirects(int fd, std::string servedName)
    : state_(std::make_shared<State>()), table_(KernelCodecsRedirects::ForStreams()) {
  table_.Open = [fd, servedName = std::move(servedName)](const char* name, std::int32_t, std::int32_t access,
                                                         std::int32_t) -> Stream* {
    if (name == nullptr || servedName != name) return nullptr;
    const int own = ::dup(fd);  // the stream closes its own copy; `fd` stays the caller's
    if (own < 0) return nullptr;
    auto stream = FileStream::Adopt(own, access);
    if (!stream) ::close(own);
    return stream.release();
  };
  auto close = table_.Close;
  auto state = state_;
  table_.Close = [close, state](Stream* stream) {
    if (stream != nullptr) {
      const char* why = nullptr;
      if (stream->Failed()) {
        why = "a write to the file failed (disk full?)";
      } else if (auto* file = dynamic_cast<FileStream*>(stream); file != nullptr && !file->Sync()) {
        why = "the file could not be written to disk (disk full?)";
      }
      if (why != nullptr) {
        std::lock_guard lock(state->mutex);
        if (state->failure.empty()) state->failure = why;
      }
    }
    close(stream);
  };
}

std::string GuardedRedirects::Failure() const {
  std::lock_guard lock(state_->mutex);
  return state_->failure;
}

}  // namespace cals_tool
