// The served Open and the guarded Close's verdict: the stream's own failure first, then its sync to disk.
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

std::string WrittenToDisk(Stream& stream) {
  if (stream.Failed()) return "a write to the file failed (disk full?)";
  if (auto* file = dynamic_cast<FileStream*>(&stream); file != nullptr && !file->Sync())
    return "the file could not be written to disk (disk full?)";
  return {};
}

}  // namespace

GuardedRedirects::GuardedRedirects(int fd, std::string servedName)
    : WatchedCloseRedirects(ServedFileTable(fd, std::move(servedName)), WrittenToDisk) {}

}  // namespace cals_tool
