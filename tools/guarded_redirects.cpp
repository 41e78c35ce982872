// The guarded Close: check the stream, sync it, then let the file table release it.
#include "tools/guarded_redirects.h"

#include "host/stream.h"

namespace cals_tool {

using Orbimatix::Kernel::FileStream;
using Orbimatix::Kernel::Stream;
using Orbimatix::Kernel::Codecs::KernelCodecsRedirects;

GuardedRedirects::GuardedRedirects() : state_(std::make_shared<State>()), table_(KernelCodecsRedirects::ForFiles()) {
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
