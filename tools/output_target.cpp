// Resolving an output path with lstat and readlink, one link at a time, and refusing what must not be replaced.
// SPDX-License-Identifier: MIT
#include "tools/output_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "tools/tool_error.h"

namespace cals_tool {
namespace {

// The kernel's own limit on links followed in one lookup.
constexpr int kMaxLinks = 40;

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ReadLink(const std::string& path) {
  std::vector<char> buf(256);
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    if (n < 0) throw SystemError("cannot follow the symbolic link " + path);
    if (static_cast<std::size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<std::size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

const char* NotRegularKind(mode_t mode) {
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

}  // namespace

OutputTarget ResolveOutput(const std::string& output) {
  if (output.empty() || output.ends_with('/')) throw ToolError("output " + output + " names a directory");
  std::string path = output;
  struct stat st {};
  for (int links = 0;; ++links) {
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) throw SystemError("cannot inspect the output " + path);
      OutputTarget t;
      t.path = path;
      t.directory = DirectoryOf(path);
      t.name = NameOf(path);
      return t;
    }
    if (!S_ISLNK(st.st_mode)) break;
    if (links == kMaxLinks) throw ToolError("output " + output + ": too many levels of symbolic links");
    const std::string link = ReadLink(path);
    path = link.starts_with('/') ? link : DirectoryOf(path) + "/" + link;
  }
  if (!S_ISREG(st.st_mode))
    throw ToolError("output " + output + " is " + NotRegularKind(st.st_mode) + "; refusing to replace it");
  // No write bit at all refuses even for root, who could write it anyway.
  if ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0)
    throw ToolError("output " + output + " is read-only; refusing to replace it");
  OutputTarget t;
  t.path = path;
  t.directory = DirectoryOf(path);
  t.name = NameOf(path);
  t.exists = true;
  t.device = st.st_dev;
  t.inode = st.st_ino;
  t.permissions = st.st_mode & 0777;  // never set-user-ID or set-group-ID on an image
  return t;
}

}  // namespace cals_tool
