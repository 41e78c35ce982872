// The served Open and the guarded Close's verdict: whether every write of the stream went through.
// SPDX-License-Identifier: MIT
#include "tools/guarded_redirects.h"

#include <unistd.h>

#include <utility>

#include "host/stream.h"

namespace cals_tool {

using Orbimatix::Kernel::FileStream;
using Orbimatix::Kernel::Stream;
using Orbimatix::Kernel::Codecs::KernelCodecsRedirects;

namespace {

KernelCodecsRedirects ServedFileTable(int fd, std::string servedName) {
  KernelCodecsRedirects table = KernelCodecsRedirects::ForStreams();
  table.Open = [fd, servedName = std::move(servedName)](const char* name, std::int32_t, std::int32_t access,
                                                        std::int32_t) -> Stream* {
    if (name == nullptr || servedName != name) return nullptr;
    const int own = ::dup(fd);  // the stream closes its own copy; `fd` stays the caller's
    if (own < 0) return nullptr;
    auto stream = FileStream::Adopt(own, access);
    if (!stream) ::close(own);
    return stream.release();
  };
  return table;
}

// Whether every write went through, the stream's buffer written out first.
// The data goes to disk with the rest of the output when it lands (its
// fsync, or its band's), which fails the file as well when it cannot; a
// sync here, per save, would cost each file a journal commit of its own and
// defeat a batch's syncing in bands.
std::string WriteFailure(Stream& stream) {
  return !stream.Flush() || stream.Failed() ? "a write to the file failed (disk full?)" : std::string();
}

}  // namespace

GuardedRedirects::GuardedRedirects(int fd, std::string servedName)
    : WatchedCloseRedirects(ServedFileTable(fd, std::move(servedName)), WriteFailure) {}

}  // namespace cals_tool
