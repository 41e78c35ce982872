// Reading files or parts of them, the gzip magic, writing with every short count checked.
// SPDX-License-Identifier: MIT
#include "tools/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "tools/tool_error.h"

namespace cals_tool {

// Reads end up in ReadFileRange and writes in the WriteAll that takes pieces; the other read and
// write functions only fill in arguments. Both loops repeat a call broken off by EINTR and advance
// by the count the kernel returns, so a short transfer is continued. RefuseFolder stays silent
// when stat itself fails, which leaves a missing path for the later open to report.
void RefuseFolder(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) throw ToolError("is a folder");
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) { return ReadFileRange(path, 0, SIZE_MAX); }
std::vector<std::uint8_t> ReadFileFrom(const std::string& path, std::size_t offset) {
  return ReadFileRange(path, offset, SIZE_MAX);
}
std::vector<std::uint8_t> ReadFilePrefix(const std::string& path, std::size_t limit) {
  return ReadFileRange(path, 0, limit);
}

std::vector<std::uint8_t> ReadFileRange(const std::string& path, std::size_t offset, std::size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw SystemError("cannot open");
  struct stat st {};
  std::vector<std::uint8_t> bytes;
  // The size only guides the reservation; the loop below finds the real end. A 100-byte file read
  // from offset 40 with limit 1000 reserves 60. The comparison keeps the unsigned subtraction from
  // wrapping.
  if (::fstat(fd, &st) == 0 && st.st_size > static_cast<off_t>(offset))
    bytes.reserve(std::min(limit, static_cast<std::size_t>(st.st_size) - offset));
  if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
    // The error is made before close, which may overwrite errno.
    ToolError e = SystemError("cannot read");
    ::close(fd);
    throw e;
  }
  std::uint8_t chunk[1 << 16];
  while (bytes.size() < limit) {
    // Capping the request at what is left keeps the result from exceeding `limit`.
    const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, limit - bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ToolError e = SystemError("cannot read");
      ::close(fd);
      throw e;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  ::close(fd);
  return bytes;
}

bool IsGzip(std::span<const std::uint8_t> b) { return b.size() >= 2 && b[0] == 0x1F && b[1] == 0x8B; }

void WriteAll(int fd, const void* data, std::size_t size, const std::string& path) {
  WriteAll(fd, {{data, size}}, path);
}

void WriteAll(int fd, std::initializer_list<BytesToWrite> pieces, const std::string& path) {
  constexpr int kAtOnce = 8;  // pieces handed to one writev
  // `next` and `written` together mark the first unwritten byte across calls.
  const BytesToWrite* next = pieces.begin();
  std::size_t written = 0;  // of *next
  while (next != pieces.end()) {
    iovec batch[kAtOnce];
    int count = 0;
    for (const BytesToWrite* p = next; p != pieces.end() && count < kAtOnce; ++p) {
      const std::size_t from = p == next ? written : 0;
      if (p->size > from) batch[count++] = {static_cast<std::uint8_t*>(const_cast<void*>(p->data)) + from, p->size - from};
    }
    // Empty pieces never enter the batch, so zero means nothing is left to write.
    if (count == 0) return;
    const ssize_t n = ::writev(fd, batch, count);
    if (n < 0 && errno == EINTR) continue;
    // A return of zero counts as failure, since repeating it might never end.
    if (n <= 0) throw SystemError("cannot write " + path);
    // If pieces of 10 and 100 bytes get 30 written, the first is used up and the second resumes at
    // byte 20.
    for (auto done = static_cast<std::size_t>(n); next != pieces.end();) {
      const std::size_t rest = next->size - written;
      if (done < rest) {
        written += done;
        break;
      }
      done -= rest;
      ++next;
      written = 0;
    }
  }
}

}  // namespace cals_tool
