// A redirect table for one save into an already-open file, whose Close notices failed writes (a full disk).
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "host/redirects.h"

namespace cals_tool {

// Open gives a stream over a duplicate of `fd` for the name `servedName`
// and nothing for any other name, so the codec writes into the file the
// caller created without reaching it by name. Every stream the codec closes
// is watched: one that reports Failed(), or whose bytes cannot be forced to
// disk (FileStream::Sync), marks the table as failed. Only then is the
// stream released as usual.
class GuardedRedirects {
 public:
  GuardedRedirects(int fd, std::string servedName);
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
