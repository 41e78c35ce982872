// WatchedCloseRedirects: the verdict before the table's own Close, the first failure kept.
// SPDX-License-Identifier: MIT
#include "host/watched_close.h"

#include <utility>

namespace Orbimatix::Kernel::Codecs {

WatchedCloseRedirects::WatchedCloseRedirects(KernelCodecsRedirects table, Verdict verdict)
    : state_(std::make_shared<State>()), table_(std::move(table)) {
  table_.Close = [release = table_.Close, verdict = std::move(verdict), state = state_](Stream* stream) {
    if (stream != nullptr) {
      if (std::string why = verdict(*stream); !why.empty()) {
        std::lock_guard lock(state->mutex);
        if (state->failure.empty()) state->failure = std::move(why);
      }
    }
    release(stream);
  };
}

std::string WatchedCloseRedirects::Failure() const {
  std::lock_guard lock(state_->mutex);
  return state_->failure;
}

}  // namespace Orbimatix::Kernel::Codecs
