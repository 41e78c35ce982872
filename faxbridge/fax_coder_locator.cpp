// FaxCoderLocator: three attempts to obtain the fax coder module, a new instance each call.
#include <exception>
#include <string>

#include "faxbridge/fax_bridge.h"
#include "host/kernel_codecs.h"

namespace Orbimatix::Kernel::Codecs {

std::shared_ptr<Runtime::Instance> FaxCoderLocator() {
  struct Attempt {
    bool inModuleDirectory;
    bool bareName;
  };
  static constexpr Attempt kAttempts[] = {{true, false}, {false, false}, {false, true}};
  for (const Attempt& a : kAttempts) {
    std::shared_ptr<Runtime::Module> module;
    try {
      const std::string name = KernelCodecs::BuildCodecAssemblyName("Fax", a.inModuleDirectory, a.bareName);
      module = a.bareName ? Runtime::BindModule(name) : Runtime::LoadModuleFrom(name);
    } catch (const std::exception&) {
      continue;  // this attempt failed: try the next one
    }
    if (!module) continue;
    return Runtime::CreateInstance(module, kCodecClassName);
  }
  return nullptr;
}

}  // namespace Orbimatix::Kernel::Codecs
