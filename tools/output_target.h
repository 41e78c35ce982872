// What an output path names once symbolic links are followed: the file to replace, its directory, mode and identity.
// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <string>

namespace cals_tool {

struct OutputTarget {
  std::string path;       // the final target: the output path with every symbolic link followed
  std::string directory;  // its directory, where the temporary is made and renamed
  std::string name;       // its last component
  bool exists = false;
  dev_t device = 0;  // of the existing file
  ino_t inode = 0;
  mode_t permissions = 0;  // rwx bits of the existing file, kept by the replacement
};

// Follows `output` through symbolic links (at most 40) to the file a
// conversion would replace. Throws ToolError when that file exists and is
// not a regular file (a device, a FIFO, a directory, a socket), or has no
// write permission ("read-only").
OutputTarget ResolveOutput(const std::string& output);

}  // namespace cals_tool
