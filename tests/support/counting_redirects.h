// A redirect table over in-memory files that counts Open and Close calls and the streams still open.
// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/redirects.h"

namespace cals_test {

// Wraps MemoryFiles' table. `configure` runs on every stream Open returns,
// so a test can inject faults into it.
class CountingRedirects {
 public:
  CountingRedirects() : table_(files_.Redirects()) {
    auto inner = table_;
    table_.Open = [this, inner](const char* name, std::int32_t mode, std::int32_t access, std::int32_t share) {
      ++opens;
      lastMode = mode;
      lastAccess = access;
      lastShare = share;
      Orbimatix::Kernel::Stream* s = inner.Open(name, mode, access, share);
      if (s != nullptr) {
        open_.insert(s);
        if (configure) configure(*static_cast<Orbimatix::Kernel::MemoryStream*>(s));
      }
      return s;
    };
    table_.Close = [this, inner](Orbimatix::Kernel::Stream* s) {
      ++closes;
      if (open_.erase(s) == 0) ++badCloses;  // never opened, or closed twice
      inner.Close(s);
    };
  }

  Orbimatix::Kernel::Codecs::MemoryFiles& Files() { return files_; }
  Orbimatix::Kernel::Codecs::KernelCodecsRedirects& Table() { return table_; }
  std::size_t StillOpen() const { return open_.size(); }

  int opens = 0, closes = 0, badCloses = 0;
  int lastMode = 0, lastAccess = 0, lastShare = 0;
  std::function<void(Orbimatix::Kernel::MemoryStream&)> configure;

 private:
  Orbimatix::Kernel::Codecs::MemoryFiles files_;
  Orbimatix::Kernel::Codecs::KernelCodecsRedirects table_;
  std::set<Orbimatix::Kernel::Stream*> open_;
};

}  // namespace cals_test
