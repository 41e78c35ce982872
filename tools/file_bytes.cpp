// Reading files whole, inflating gzip members, writing with every short count checked.
#include "tools/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "tools/tool_error.h"

namespace cals_tool {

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
  if (::fstat(fd, &st) == 0 && st.st_size > static_cast<off_t>(offset))
    bytes.reserve(std::min(limit, static_cast<std::size_t>(st.st_size) - offset));
  if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
    ToolError e = SystemError("cannot read");
    ::close(fd);
    throw e;
  }
  std::uint8_t chunk[1 << 16];
  while (bytes.size() < limit) {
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

std::vector<std::uint8_t> Gunzip(const std::vector<std::uint8_t>& in) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 32) != Z_OK) throw ToolError("cannot start gzip inflation");
  std::vector<std::uint8_t> out(in.size() * 4 + 4096);
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (z.total_out == out.size()) out.resize(out.size() * 2);
    z.next_out = out.data() + z.total_out;
    z.avail_out = static_cast<uInt>(out.size() - z.total_out);
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) break;
  }
  const bool complete = rc == Z_STREAM_END;
  out.resize(z.total_out);
  inflateEnd(&z);
  if (!complete) throw ToolError("damaged or truncated gzip data");
  return out;
}

void WriteAll(int fd, const void* data, std::size_t size, const std::string& path) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw SystemError("cannot write " + path);
    p += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace cals_tool
