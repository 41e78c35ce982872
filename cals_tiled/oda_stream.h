// The reads, writes and seeks of the Type 2 routines, each a single redirect call checked for its count.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "host/redirects.h"

namespace Orbimatix::Kernel::Codecs {

class OdaStream {
 public:
  OdaStream(KernelCodecsRedirects& io, Stream* stream) : io_(io), stream_(stream) {}

  // One Read or Write call; true when exactly `count` bytes moved.
  bool ReadExact(void* buffer, std::int32_t count) {
    return io_.Read(stream_, buffer, count) == static_cast<std::uint32_t>(count);
  }
  bool WriteExact(const void* buffer, std::int32_t count) {
    return io_.Write(stream_, buffer, count) == static_cast<std::uint32_t>(count);
  }
  // Seeks whose result the routines do not use.
  void SeekBy(std::int64_t offset) { io_.Seek(stream_, offset, kSeekCurrent); }
  void SeekTo(std::int64_t offset) { io_.Seek(stream_, offset, kSeekBegin); }
  // A seek by 0 from the current position.
  std::int64_t Position() { return io_.Seek(stream_, 0, kSeekCurrent); }

 private:
  KernelCodecsRedirects& io_;
  Stream* stream_;
};

}  // namespace Orbimatix::Kernel::Codecs
