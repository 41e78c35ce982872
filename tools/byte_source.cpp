// OpenByteSource: a plain file read through its descriptor, a gzip'd one handed to the gzip module.
// SPDX-License-Identifier: MIT
#include "tools/byte_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "tools/file_bytes.h"
#include "tools/library_formats.h"
#include "tools/tool_error.h"

namespace cals_tool {
namespace {

// zlib, and so the gzip module, is loaded only for gzip'd files: a program
// that reads none starts without it.
class PlainSource final : public ByteSource {
 public:
  explicit PlainSource(int fd) : fd_(fd) {}
  ~PlainSource() override { ::close(fd_); }
  PlainSource(const PlainSource&) = delete;
  PlainSource& operator=(const PlainSource&) = delete;

  std::size_t Read(std::uint8_t* to, std::size_t size) override {
    std::size_t got = 0;
    while (got < size) {
      const ssize_t n = ::read(fd_, to + got, size - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw SystemError("cannot read");
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    return got;
  }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<ByteSource> OpenByteSource(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw SystemError("cannot open");
  std::uint8_t magic[2] = {};
  // pread leaves the offset at 0 for whichever reader takes the descriptor.
  const ssize_t n = ::pread(fd, magic, sizeof magic, 0);
  if (n == static_cast<ssize_t>(sizeof magic) && IsGzip(magic)) {
    const LibraryFormats* gzip = nullptr;
    try {
      gzip = &LoadLibraryFormats(FormatLibrary::Gzip);
    } catch (...) {
      ::close(fd);
      throw;
    }
    return gzip->openGzip(fd);
  }
  return std::make_unique<PlainSource>(fd);
}

}  // namespace cals_tool
