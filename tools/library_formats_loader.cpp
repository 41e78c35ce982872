// LoadLibraryFormats: dlopen of the formats module beside the kernel library, once per process.
#include <dlfcn.h>

#include <string>

#include "host/kernel_codecs.h"
#include "tools/library_formats.h"
#include "tools/tool_error.h"

namespace cals_tool {

const LibraryFormats& LoadLibraryFormats() {
  // A static initialised by a call that throws is tried again next time.
  static const LibraryFormats* const table = [] {
    const std::string path =
        Orbimatix::Kernel::Codecs::KernelCodecs::ModuleDirectory() + "/" + CALS_LIBRARY_FORMATS_MODULE;
    // Kept loaded until the process ends, as the codec modules are.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr) throw ToolError("cannot load " + path + ": " + ::dlerror());
    auto* entry = reinterpret_cast<decltype(&cals_library_formats)>(::dlsym(handle, "cals_library_formats"));
    if (entry == nullptr) throw ToolError(path + " is no formats module of this program");
    return entry();
  }();
  return *table;
}

}  // namespace cals_tool
