// LocateCodecModule: the three attempts, each failure noted; the first module obtained decides.
// SPDX-License-Identifier: MIT
#include "host/codec_locator.h"

#include <exception>
#include <stdexcept>

#include "host/kernel_codecs.h"

namespace Orbimatix::Kernel::Codecs {

// Tries up to three module names and creates the codec class from the first module obtained. Until
// then each failure is added to tried and the loop goes on; after it the function returns even
// without an instance, with path set.
LocatedCodec LocateCodecModule(const std::string& shortName) {
  struct Attempt {
    bool inModuleDirectory, bareName;
  };
  // For Cals with the kernel in /opt/lib: /opt/lib/liborbimatix-codec-cals.so,
  // /opt/lib/orbimatix-codecs/liborbimatix-codec-cals.so, then the bare file name.
  static constexpr Attempt kAttempts[] = {{true, false}, {false, false}, {false, true}};
  LocatedCodec found;
  for (const Attempt& a : kAttempts) {
    const std::string name = KernelCodecs::BuildCodecAssemblyName(shortName, a.inModuleDirectory, a.bareName);
    std::shared_ptr<Runtime::Module> module;
    try {
      // The name is empty when shortName is no plain word or the kernel's directory is unknown;
      // throwing lets the catch below note it like a loader error.
      if (name.empty()) throw std::runtime_error("no module name can be built");
      module = a.bareName ? Runtime::BindModule(name) : Runtime::LoadModuleFrom(name);
    } catch (const std::exception& e) {
      found.tried += "\n  " + name + ": " + e.what();
      continue;
    }
    if (!module) {
      found.tried += "\n  " + name + ": not loaded";
      continue;
    }
    // A module was obtained: it decides, with or without the class.
    found.path = module->Path();
    try {
      found.instance = Runtime::CreateInstance(module, kCodecClassName);
    } catch (const std::exception& e) {
      found.tried += "\n  " + name + ": " + e.what();
    }
    if (!found.instance) found.tried += "\n  " + name + ": no class " + kCodecClassName;
    return found;
  }
  return found;
}

}  // namespace Orbimatix::Kernel::Codecs
