// KernelCodecs: codec module names, resolved against the kernel library's own directory.
// SPDX-License-Identifier: MIT
#include "host/kernel_codecs.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>

namespace Orbimatix::Kernel::Codecs {

namespace {
std::mutex g_mutex;
std::string g_override;  // guarded by g_mutex

// `path` with every symbolic link and dot-dot resolved, as realpath gives
// it, or empty. The kernel opens the file once and tells the name it found;
// realpath reads each component as a link in turn (eight calls for
// bin/../lib/liborbimatix-kernel.so.1). Where /proc is not mounted, or the
// file has gone since it was mapped, realpath decides.
std::string ResolvedPath(const char* path) {
  const int fd = ::open(path, O_PATH | O_CLOEXEC);
  if (fd >= 0) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char resolved[PATH_MAX];
    const ssize_t n = ::readlink(link, resolved, sizeof resolved);
    ::close(fd);
    const std::string_view name(resolved, n > 0 ? static_cast<std::size_t>(n) : 0);
    if (n > 0 && static_cast<std::size_t>(n) < sizeof resolved && name.front() == '/' &&
        !name.ends_with(" (deleted)"))
      return std::string(name);
  }
  char resolved[PATH_MAX];
  return realpath(path, resolved) != nullptr ? std::string(resolved) : std::string();
}

// The absolute directory of the shared object that holds this function.
std::string KernelDirectory() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&KernelDirectory), &info) == 0 || info.dli_fname == nullptr) return {};
  const std::string path = ResolvedPath(info.dli_fname);
  const auto slash = path.rfind('/');
  if (slash == std::string::npos || path[0] != '/') return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool PlainWord(const std::string& s) {
  if (s.empty() || s.size() > 64) return false;
  for (unsigned char c : s)
    if (!std::isalnum(c) && c != '_') return false;
  return true;
}
}  // namespace

std::string KernelCodecs::ModuleDirectory() {
  {
    std::lock_guard lock(g_mutex);
    if (!g_override.empty()) return g_override;
  }
  static const std::string dir = KernelDirectory();
  return dir;
}

bool KernelCodecs::SetModuleDirectory(const std::string& absolutePath) {
  if (!absolutePath.empty() && absolutePath[0] != '/') return false;
  std::lock_guard lock(g_mutex);
  g_override = absolutePath;
  return true;
}

std::string KernelCodecs::BuildCodecAssemblyName(const std::string& name, bool inModuleDirectory, bool bareName) {
  if (!PlainWord(name)) return {};
  std::string lower;
  for (unsigned char c : name) lower += static_cast<char>(std::tolower(c));
  const std::string file = "liborbimatix-codec-" + lower + ".so";
  if (bareName) return file;
  const std::string dir = ModuleDirectory();
  if (dir.empty()) return {};
  const std::string base = dir == "/" ? std::string() : dir;
  return inModuleDirectory ? base + "/" + file : base + "/orbimatix-codecs/" + file;
}

}  // namespace Orbimatix::Kernel::Codecs
