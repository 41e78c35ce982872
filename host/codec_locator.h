// Finding a codec module by the three-attempt rule and creating its codec class: one service for every host.
// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>

#include "host/abi.h"
#include "host/module.h"

namespace Orbimatix::Kernel::Codecs {

// The full name of the class every codec module carries, the fax coder's included.
inline constexpr const char kCodecClassName[] = "Orbimatix.Kernel.Codecs.Codec";

struct LocatedCodec {
  std::shared_ptr<Runtime::Instance> instance;  // null when no attempt gave the class
  std::string path;                              // the module's file, when found
  std::string tried;                             // one line per failed attempt: "\n  NAME: reason"
};

// Tries, in order, the module beside the kernel library, the one in its
// orbimatix-codecs folder, and the bare name for the system loader (see
// KernelCodecs::BuildCodecAssemblyName), and returns a new instance of
// kCodecClassName from the first that loads and has it. An attempt that
// raises an error counts as failed; nothing is thrown.
ORB_HOST_API LocatedCodec LocateCodecModule(const std::string& shortName);

}  // namespace Orbimatix::Kernel::Codecs
