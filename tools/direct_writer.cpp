// Large outputs written past the page cache (O_DIRECT) through an aligned buffer; the tail, and any refusal, buffered.
// SPDX-License-Identifier: MIT
#include "tools/direct_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tools/file_bytes.h"
#include "tools/tool_error.h"

namespace cals_tool {
namespace {
// Direct writes need the buffer's address, the file offset and the length
// in whole logical blocks: 4096 bytes covers every block size below it.
constexpr std::size_t kAlignment = 4096;
constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
}  // namespace

void DirectWriter::BufferFree::operator()(std::uint8_t* p) const { std::free(p); }

DirectWriter::DirectWriter(int fd, std::string path, bool direct)
    : fd_(fd), path_(std::move(path)),
      buffer_(static_cast<std::uint8_t*>(std::aligned_alloc(kAlignment, kBufferBytes))) {
  if (!buffer_) throw ToolError("out of memory for the output buffer of " + path_);
  if (!direct) return;
  flags_ = ::fcntl(fd_, F_GETFL);
  direct_ = flags_ >= 0 && ::lseek(fd_, 0, SEEK_CUR) == 0 && ::fcntl(fd_, F_SETFL, flags_ | O_DIRECT) == 0;
}

DirectWriter::~DirectWriter() { StopDirect(); }

void DirectWriter::StopDirect() {
  if (direct_) (void)::fcntl(fd_, F_SETFL, flags_);
  direct_ = false;
}

void DirectWriter::Append(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const std::size_t n = std::min(size, kBufferBytes - held_);
    std::memcpy(buffer_.get() + held_, p, n);
    held_ += n;
    p += n;
    size -= n;
    if (held_ == kBufferBytes) WriteBuffer(held_);
  }
}

// Writes the first `bytes` of the buffer (whole blocks while direct) and
// keeps what follows them at its start.
void DirectWriter::WriteBuffer(std::size_t bytes) {
  std::size_t done = 0;
  while (direct_ && done < bytes) {
    const ssize_t n = ::write(fd_, buffer_.get() + done, bytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EINVAL) throw SystemError("cannot write " + path_);
    if (n <= 0 || static_cast<std::size_t>(n) % kAlignment != 0) StopDirect();  // refused, or short: page cache
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  WriteAll(fd_, buffer_.get() + done, bytes - done, path_);
  std::memmove(buffer_.get(), buffer_.get() + bytes, held_ - bytes);
  held_ -= bytes;
}

void DirectWriter::Finish() {
  WriteBuffer(held_ / kAlignment * kAlignment);
  StopDirect();
  WriteBuffer(held_);
}

}  // namespace cals_tool
