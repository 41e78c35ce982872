// OpenGzipThroughZlib: zlib's gz reader over a gzip'd file, 128 KiB of it at a time.
// SPDX-License-Identifier: MIT
#include <zlib.h>

#include <algorithm>

#include "tools/byte_source.h"
#include "tools/tool_error.h"

namespace cals_tool {
namespace {

// Serves a gzip file as its decompressed bytes, filling each request as far as the data goes. The
// factory at the end wraps the descriptor in a gzFile, which the object then owns and closes.
class GzipSource final : public ByteSource {
 public:
  // zlib accepts a buffer size only before the first read.
  explicit GzipSource(gzFile file) : file_(file) { gzbuffer(file_, 128 * 1024); }
  ~GzipSource() override { gzclose(file_); }
  GzipSource(const GzipSource&) = delete;
  GzipSource& operator=(const GzipSource&) = delete;

  std::size_t Read(std::uint8_t* to, std::size_t size) override {
    std::size_t got = 0;
    while (got < size) {
      // gzread returns an int, so 1 GiB per call keeps the count representable.
      const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(size - got, 1u << 30));
      const int n = gzread(file_, to + got, chunk);
      // Zero can mean the end or an error such as a cut-off stream, so zlib's error state decides.
      if (n < 0 || (n == 0 && Damaged())) throw ToolError(std::string("damaged gzip data: ") + Message());
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    return got;
  }

 private:
  bool Damaged() {
    int err = Z_OK;
    gzerror(file_, &err);
    return err != Z_OK && err != Z_STREAM_END;
  }
  std::string Message() {
    int err = Z_OK;
    return gzerror(file_, &err);
  }
  gzFile file_;
};

}  // namespace

std::unique_ptr<ByteSource> OpenGzipThroughZlib(int fd) {
  gzFile file = gzdopen(fd, "rb");  // closes fd with the file; not on failure
  if (file == nullptr) {
    ::close(fd);
    throw SystemError("cannot open");
  }
  return std::make_unique<GzipSource>(file);
}

}  // namespace cals_tool
