// The redirect tables the host hands to codecs: over files on disk, and over streams made by the caller.
// SPDX-License-Identifier: MIT
#include "host/redirects.h"

namespace Orbimatix::Kernel::Codecs {

// Fills tables of callbacks that turn a codec's I/O calls into virtual calls on a Stream. The file
// table is the stream table with Open replaced, so Read, Write, Seek and Close behave alike in
// both.
KernelCodecsRedirects::KernelCodecsRedirects() = default;
KernelCodecsRedirects::~KernelCodecsRedirects() = default;
KernelCodecsRedirects::KernelCodecsRedirects(const KernelCodecsRedirects&) = default;
KernelCodecsRedirects& KernelCodecsRedirects::operator=(const KernelCodecsRedirects&) = default;

KernelCodecsRedirects KernelCodecsRedirects::ForStreams() {
  KernelCodecsRedirects r;
  r.Open = [](const char*, std::int32_t, std::int32_t, std::int32_t) -> Stream* { return nullptr; };
  r.Close = [](Stream* s) { delete s; };
  r.Read = [](Stream* s, void* buffer, std::int32_t count) -> std::uint32_t {
    return s == nullptr ? 0 : s->Read(buffer, count);
  };
  r.Write = [](Stream* s, const void* buffer, std::int32_t count) -> std::uint32_t {
    return s == nullptr ? 0 : s->Write(buffer, count);
  };
  r.Seek = [](Stream* s, std::int64_t offset, std::int32_t origin) -> std::int64_t {
    // A null stream gives -1 here, not 0, since 0 is a valid position.
    return s == nullptr ? -1 : s->Seek(offset, origin);
  };
  return r;
}

KernelCodecsRedirects KernelCodecsRedirects::ForFiles() {
  KernelCodecsRedirects r = ForStreams();
  r.Open = [](const char* name, std::int32_t mode, std::int32_t access, std::int32_t share) -> Stream* {
    if (name == nullptr) return nullptr;
    // release() gives up the unique_ptr's ownership, so the stream lives on as a raw pointer until
    // Close deletes it.
    return FileStream::Open(name, mode, access, share).release();
  };
  return r;
}

}  // namespace Orbimatix::Kernel::Codecs
