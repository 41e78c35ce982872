// A redirect table whose Close asks the host whether the stream was written completely, before releasing it.
// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "host/abi.h"
#include "host/redirects.h"
#include "host/stream.h"

namespace Orbimatix::Kernel::Codecs {

// The codec sees every write succeed when bytes are buffered; a host trusts a
// save only when Failure() is empty after the codec has closed its stream.
// Close calls the verdict on the stream, keeps the first reason it gives, and
// then releases the stream through the given table's own Close. Copies share
// one record of the failure; any thread may close.
class ORB_HOST_API WatchedCloseRedirects {
 public:
  // Empty when the stream is complete, otherwise why not.
  using Verdict = std::function<std::string(Stream& stream)>;

  WatchedCloseRedirects(KernelCodecsRedirects table, Verdict verdict);

  KernelCodecsRedirects& Table() { return table_; }
  // Empty while every closed stream was complete.
  std::string Failure() const;

 private:
  struct State {
    mutable std::mutex mutex;
    std::string failure;
  };
  std::shared_ptr<State> state_;
  KernelCodecsRedirects table_;
};

}  // namespace Orbimatix::Kernel::Codecs
