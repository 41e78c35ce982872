// The gzip magic, and writing with every short count checked.
#include "tools/file_bytes.h"

#include <unistd.h>

#include <cerrno>

#include "tools/tool_error.h"

namespace cals_tool {

bool IsGzip(std::span<const std::uint8_t> b) { return b.size() >= 2 && b[0] == 0x1F && b[1] == 0x8B; }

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
