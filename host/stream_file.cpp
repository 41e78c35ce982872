// FileStream: a POSIX file behind one 64 KiB buffer used for reading or for writing.
// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "host/stream.h"

namespace Orbimatix::Kernel {

namespace {
// Gives a POSIX file a logical position and one buffer that holds either bytes read ahead or bytes
// waiting to be written, not both at once. Write drops the read data before filling the buffer,
// and Read flushes waiting bytes before using it. Transfers go through pread and pwrite with
// explicit offsets, so the descriptor's own offset plays no part. A failed write sets failed_,
// which nothing clears, and later writes then transfer nothing.
constexpr std::size_t kBufferSize = 64 * 1024;

int OpenFlags(std::int32_t mode, std::int32_t access, bool& ok) {
  ok = true;
  int flags = O_CLOEXEC;
  switch (access) {
    case file_access::kRead: flags |= O_RDONLY; break;
    case file_access::kWrite: flags |= O_WRONLY; break;
    case file_access::kReadWrite: flags |= O_RDWR; break;
    default: ok = false;
  }
  switch (mode) {
    case file_mode::kCreateNew: flags |= O_CREAT | O_EXCL; break;
    case file_mode::kCreate: flags |= O_CREAT | O_TRUNC; break;
    case file_mode::kOpen: break;
    case file_mode::kOpenOrCreate: flags |= O_CREAT; break;
    // No O_CREAT here, so truncating a missing file fails instead of creating it.
    case file_mode::kTruncate: flags |= O_TRUNC; break;
    case file_mode::kAppend: flags |= O_CREAT; break;  // positioned at the end after opening
    default: ok = false;
  }
  // Creating or truncating needs write access.
  if ((flags & (O_CREAT | O_TRUNC)) != 0 && access == file_access::kRead) ok = false;
  return flags;
}
}  // namespace

Stream::~Stream() = default;

std::unique_ptr<FileStream> FileStream::Open(const std::string& path, std::int32_t mode, std::int32_t access,
                                             std::int32_t /*share: advisory on POSIX, not enforced*/) {
  bool ok = false;
  const int flags = OpenFlags(mode, access, ok);
  if (!ok || path.empty()) return nullptr;
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  struct stat st {};
  // A directory can be opened read-only without error, so it has to be turned away here.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<FileStream> stream(
      new FileStream(fd, access != file_access::kWrite, access != file_access::kRead));
  // O_APPEND is not used: the end is taken once, at opening, and a later Seek can move writes
  // elsewhere.
  if (mode == file_mode::kAppend) stream->position_ = st.st_size;
  return stream;
}

// When this returns null the descriptor has not been closed and remains the caller's.
std::unique_ptr<FileStream> FileStream::Adopt(int fd, std::int32_t access) {
  if (fd < 0 || access < file_access::kRead || access > file_access::kReadWrite) return nullptr;
  return std::unique_ptr<FileStream>(new FileStream(fd, access != file_access::kWrite, access != file_access::kRead));
}

FileStream::FileStream(int fd, bool readable, bool writable)
    : fd_(fd), buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize)), readable_(readable), writable_(writable) {}

FileStream::~FileStream() {
  // The result cannot reach anyone from here, so a caller that needs it calls Flush before
  // destroying the stream.
  FlushWrites();
  ::close(fd_);
}

void FileStream::DropReadBuffer() { readFill_ = 0; }

bool FileStream::FlushWrites() {
  std::size_t done = 0;
  while (done < writeFill_) {
    // pwrite may store only part, so the loop resumes at the first unwritten byte.
    const ssize_t n = ::pwrite(fd_, buffer_.get() + done, writeFill_ - done, bufferStart_ + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      // The unwritten bytes are dropped, not kept for another try; failed_ is what remains of the
      // loss.
      writeFill_ = 0;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  writeFill_ = 0;
  return true;
}

// After a failure the buffer is empty and FlushWrites succeeds trivially, so failed_ must be
// tested as well.
bool FileStream::Flush() { return FlushWrites() && !failed_; }


std::int64_t FileStream::FileSize() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return -1;
  return st.st_size;
}

std::uint32_t FileStream::Read(void* buffer, std::int32_t count) {
  if (count <= 0 || !readable_) return 0;
  if (writeFill_ > 0 && !FlushWrites()) return 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t want = static_cast<std::size_t>(count);
  std::size_t got = 0;
  while (got < want) {
    // Seek leaves the buffer alone, so this range test decides whether it still serves position_.
    // After an 8-byte read at 0 of a large file it can hold bytes 0 to 65535; a read of 70000 then
    // copies 65528 from it and refills for the last 4472.
    if (readFill_ > 0 && position_ >= bufferStart_ &&
        position_ < bufferStart_ + static_cast<std::int64_t>(readFill_)) {
      const std::size_t at = static_cast<std::size_t>(position_ - bufferStart_);
      const std::size_t n = std::min(want - got, readFill_ - at);
      std::memcpy(out + got, buffer_.get() + at, n);
      got += n;
      position_ += static_cast<std::int64_t>(n);
      continue;
    }
    if (want - got >= kBufferSize) {  // large reads bypass the buffer
      const ssize_t n = ::pread(fd_, out + got, want - got, position_);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
      position_ += n;
      continue;
    }
    ssize_t n;
    do {
      n = ::pread(fd_, buffer_.get(), kBufferSize, position_);
    } while (n < 0 && errno == EINTR);
    // End of file and a read error both end in a short count; neither sets failed_.
    if (n <= 0) {
      readFill_ = 0;
      break;
    }
    bufferStart_ = position_;
    readFill_ = static_cast<std::size_t>(n);
  }
  return static_cast<std::uint32_t>(got);
}

std::uint32_t FileStream::Write(const void* buffer, std::int32_t count) {
  if (count <= 0 || failed_ || !writable_) return 0;
  DropReadBuffer();
  // The buffer holds one unbroken run. With 100 bytes waiting from offset 0 and a seek back to 40,
  // 40 differs from 100, so the run is flushed before a new one starts.
  if (writeFill_ > 0 && position_ != bufferStart_ + static_cast<std::int64_t>(writeFill_) && !FlushWrites())
    return 0;
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  const std::size_t want = static_cast<std::size_t>(count);
  if (want >= kBufferSize) {
    if (!FlushWrites()) return 0;
    std::size_t done = 0;
    while (done < want) {
      const ssize_t n = ::pwrite(fd_, in + done, want - done, position_);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failed_ = true;
        break;
      }
      done += static_cast<std::size_t>(n);
      position_ += n;
    }
    return static_cast<std::uint32_t>(done);
  }
  std::size_t done = 0;
  while (done < want) {
    if (writeFill_ == 0) bufferStart_ = position_;
    const std::size_t n = std::min(want - done, kBufferSize - writeFill_);
    std::memcpy(buffer_.get() + writeFill_, in + done, n);
    writeFill_ += n;
    done += n;
    position_ += static_cast<std::int64_t>(n);
    // With 65000 bytes waiting, a write of 1000 first adds 536, flushes the full buffer, then
    // starts a new run with 464. If that flush fails, the 536 are not counted.
    if (writeFill_ == kBufferSize && !FlushWrites()) return static_cast<std::uint32_t>(done - n);
  }
  return static_cast<std::uint32_t>(done);
}

std::int64_t FileStream::Seek(std::int64_t offset, std::int32_t origin) {
  const std::int64_t target = SeekTarget(origin, offset, position_, [&]() -> std::int64_t {
    // Waiting bytes may reach past the size fstat reports: with 100 buffered for an empty file it
    // would still say 0, so they are written first.
    if (writeFill_ > 0 && !FlushWrites()) return -1;
    return FileSize();
  });
  if (target < 0) return -1;
  position_ = target;
  return position_;
}

}  // namespace Orbimatix::Kernel
