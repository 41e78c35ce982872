// The local file systems by the magic number fstatfs gives.
// SPDX-License-Identifier: MIT
#include "tools/local_file_system.h"

#include <linux/magic.h>
#include <sys/statfs.h>

#include <algorithm>
#include <array>

namespace cals_tool {
namespace {

constexpr std::array<decltype(statfs::f_type), 5> kLocal = {EXT4_SUPER_MAGIC, XFS_SUPER_MAGIC, BTRFS_SUPER_MAGIC,
                                                           F2FS_SUPER_MAGIC, TMPFS_MAGIC};

}  // namespace

bool OnLocalFileSystem(int fd) {
  struct statfs fileSystem {};
  return ::fstatfs(fd, &fileSystem) == 0 && std::find(kLocal.begin(), kLocal.end(), fileSystem.f_type) != kLocal.end();
}

}  // namespace cals_tool
