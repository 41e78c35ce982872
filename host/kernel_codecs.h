// Where the host finds codec modules: KernelCodecs::BuildCodecAssemblyName.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "host/abi.h"

namespace Orbimatix::Kernel::Codecs {

class ORB_HOST_API KernelCodecs {
 public:
  // The module of the codec with this short name ("Cals", "Fax"):
  //   (true,  false)  <module dir>/liborbimatix-codec-<name>.so
  //   (false, false)  <module dir>/orbimatix-codecs/liborbimatix-codec-<name>.so
  //   (any,   true)   liborbimatix-codec-<name>.so, a bare name for the system loader
  // with <name> in lower case. The module directory is the directory of the
  // kernel library itself (absolute), so a build tree and an installed tree
  // both work; never the current directory. Empty when the directory cannot
  // be made absolute or the name is not a plain word.
  static std::string BuildCodecAssemblyName(const std::string& name, bool inModuleDirectory, bool bareName);

  // The module directory in use: the kernel library's own, unless a host has
  // set another. SetModuleDirectory takes an absolute path only (false and
  // no change otherwise); an empty string restores the default.
  static std::string ModuleDirectory();
  static bool SetModuleDirectory(const std::string& absolutePath);
};

}  // namespace Orbimatix::Kernel::Codecs
