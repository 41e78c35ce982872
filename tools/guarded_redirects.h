// A file redirect table whose Close notices failed writes, so that a full disk cannot pass for a saved file.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "host/redirects.h"

namespace cals_tool {

// Watches every stream the codec closes: a stream that reports Failed(),
// or whose bytes cannot be forced to disk (FileStream::Sync), marks the
// table as failed. Only then is the stream released as usual.
class GuardedRedirects {
 public:
  GuardedRedirects();
  Orbimatix::Kernel::Codecs::KernelCodecsRedirects& Table() { return table_; }
  // Empty while every closed stream was written completely.
  std::string Failure() const;

 private:
  struct State {
    mutable std::mutex mutex;
    std::string failure;
  };
  std::shared_ptr<State> state_;
  Orbimatix::Kernel::Codecs::KernelCodecsRedirects table_;
};

}  // namespace cals_tool
