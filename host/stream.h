// The platform's stream objects: a buffered file stream and an in-memory stream with fault injection.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/object.h"

namespace Orbimatix::Kernel {

// Seek origins, as the redirect table's Seek takes them.
inline constexpr std::int32_t kSeekBegin = 0;
inline constexpr std::int32_t kSeekCurrent = 1;
inline constexpr std::int32_t kSeekEnd = 2;

// The position a seek of `offset` bytes from `origin` moves to: from the
// start, from `current`, or from the end that `end()` gives (asked for
// kSeekEnd only; negative when it cannot be had). -1 for any other origin, an
// end that cannot be had, and a target before the start or past what a
// position can hold.
template <class End>
std::int64_t SeekTarget(std::int32_t origin, std::int64_t offset, std::int64_t current, End end) {
  std::int64_t base;
  switch (origin) {
    case kSeekBegin: base = 0; break;
    case kSeekCurrent: base = current; break;
    case kSeekEnd: base = end(); break;
    default: return -1;
  }
  if (base < 0 || (offset < 0 && base + offset < 0) || (offset > 0 && base > INT64_MAX - offset)) return -1;
  return base + offset;
}

// Open numbers of the platform (FileMode, FileAccess, FileShare).
namespace file_mode {
inline constexpr std::int32_t kCreateNew = 1, kCreate = 2, kOpen = 3, kOpenOrCreate = 4, kTruncate = 5, kAppend = 6;
}
namespace file_access {
inline constexpr std::int32_t kRead = 1, kWrite = 2, kReadWrite = 3;
}
namespace file_share {
inline constexpr std::int32_t kNone = 0, kRead = 1, kWrite = 2, kReadWrite = 3;
}

// A byte stream. Reads and writes transfer up to count bytes and return how
// many they did; a negative count transfers nothing. Seek returns the new
// position from the start, or -1 when the target lies before the start (the
// position is then unchanged). Positions past the end are allowed: reads
// there return 0 bytes, writes extend the stream.
class ORB_HOST_API Stream : public Object {
 public:
  ~Stream() override;
  virtual std::uint32_t Read(void* buffer, std::int32_t count) = 0;
  virtual std::uint32_t Write(const void* buffer, std::int32_t count) = 0;
  virtual std::int64_t Seek(std::int64_t offset, std::int32_t origin) = 0;
  // Pushes buffered bytes to the medium; false when that fails.
  virtual bool Flush() = 0;
  // True once any write or flush has failed: a host checks it before it
  // trusts a file that a save reported as written.
  virtual bool Failed() const = 0;
};

// A file through a 64 KiB buffer, so that the codec's many small reads (8 and
// 128 bytes) cost no system call each. Writes are buffered likewise; a flush
// failure is reported by the next Write or Seek as a short count and by
// Failed().
class ORB_HOST_API FileStream final : public Stream {
 public:
  // Maps the platform's numbers onto POSIX: mode 3 (open) with access 1 is
  // O_RDONLY; mode 2 (create or replace) with access 3 is O_RDWR | O_CREAT |
  // O_TRUNC; the other modes and accesses likewise. Sharing is advisory on
  // POSIX and not enforced. Null when the file cannot be opened.
  static std::unique_ptr<FileStream> Open(const std::string& path, std::int32_t mode, std::int32_t access,
                                          std::int32_t share);
  // A stream over a descriptor the caller has opened already (a host that
  // creates its files itself, safely, and hands them to a codec); the
  // stream owns the descriptor and closes it. Null for a negative descriptor
  // or an access other than 1, 2 or 3.
  static std::unique_ptr<FileStream> Adopt(int fd, std::int32_t access);
  ~FileStream() override;

  std::uint32_t Read(void* buffer, std::int32_t count) override;
  std::uint32_t Write(const void* buffer, std::int32_t count) override;
  std::int64_t Seek(std::int64_t offset, std::int32_t origin) override;
  bool Flush() override;
  bool Failed() const override { return failed_; }

 private:
  FileStream(int fd, bool readable, bool writable);
  bool FlushWrites();
  void DropReadBuffer();
  std::int64_t FileSize();

  int fd_;
  // Only bytes read or written are ever looked at: not value-initialised,
  // so an open costs no 64 KiB of zeroing.
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::int64_t position_ = 0;     // logical position
  std::int64_t bufferStart_ = 0;  // file offset of buffer_[0]
  std::size_t readFill_ = 0;      // valid bytes in buffer_ for reading
  std::size_t writeFill_ = 0;     // dirty bytes in buffer_ for writing
  bool failed_ = false;
  bool readable_, writable_;
};

// A stream over bytes in memory, for tests and for hosts that hold files in
// memory. Faults can be injected: reads or writes capped at some bytes per
// call, or failing from the k-th call on.
class ORB_HOST_API MemoryStream final : public Stream {
 public:
  MemoryStream();
  explicit MemoryStream(std::vector<std::uint8_t> bytes);
  explicit MemoryStream(std::shared_ptr<std::vector<std::uint8_t>> shared);
  ~MemoryStream() override;

  std::uint32_t Read(void* buffer, std::int32_t count) override;
  std::uint32_t Write(const void* buffer, std::int32_t count) override;
  std::int64_t Seek(std::int64_t offset, std::int32_t origin) override;
  bool Flush() override { return true; }
  bool Failed() const override { return failed_; }

  const std::vector<std::uint8_t>& Bytes() const { return *bytes_; }
  std::shared_ptr<std::vector<std::uint8_t>> Shared() const { return bytes_; }
  std::int64_t Position() const { return position_; }

  // Fault injection. A limit of 0 means none.
  void SetMaxReadPerCall(std::uint32_t bytes) { maxRead_ = bytes; }
  void SetMaxWritePerCall(std::uint32_t bytes) { maxWrite_ = bytes; }
  // Read or write calls numbered k and later (1-based) transfer nothing.
  void FailReadsFrom(std::uint64_t k) { failReadFrom_ = k; }
  void FailWritesFrom(std::uint64_t k) { failWriteFrom_ = k; }
  std::uint64_t ReadCalls() const { return reads_; }
  std::uint64_t WriteCalls() const { return writes_; }
  std::uint64_t BytesRead() const { return bytesRead_; }

 private:
  std::shared_ptr<std::vector<std::uint8_t>> bytes_;
  std::int64_t position_ = 0;
  std::uint32_t maxRead_ = 0, maxWrite_ = 0;
  std::uint64_t failReadFrom_ = 0, failWriteFrom_ = 0;
  std::uint64_t reads_ = 0, writes_ = 0, bytesRead_ = 0;
  bool failed_ = false;
};

}  // namespace Orbimatix::Kernel
