// LoadLibraryFormats: dlopen of a library's module beside the kernel library, once per process and library.
// SPDX-License-Identifier: MIT
#include <dlfcn.h>

#include <string>

#include "host/kernel_codecs.h"
#include "tools/library_formats.h"
#include "tools/tool_error.h"

namespace cals_tool {
namespace {

const LibraryFormats* Load(const char* file) {
  const std::string path = Orbimatix::Kernel::Codecs::KernelCodecs::ModuleDirectory() + "/" + file;
  // Kept loaded until the process ends, as the codec modules are. The
  // module itself is linked to bind every symbol when it loads (a module
  // that does not fit the program fails here, not in the middle of a
  // conversion); the libraries it brings bind lazily, as if the program had
  // been linked to them: binding all of libtiff's, libqpdf's and the shared
  // libstdc++'s calls up front costs more than the rest of the load.
  void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) throw ToolError("cannot load " + path + ": " + ::dlerror());
  auto* entry = reinterpret_cast<decltype(&cals_library_formats)>(::dlsym(handle, "cals_library_formats"));
  if (entry == nullptr) throw ToolError(path + " is no formats module of this program");
  return entry();
}

}  // namespace

const LibraryFormats& LoadLibraryFormats(FormatLibrary library) {
  // A static initialised by a call that throws is tried again next time.
  switch (library) {
    case FormatLibrary::Png: {
      static const LibraryFormats* const png = Load(CALS_FORMAT_MODULE_PNG);
      return *png;
    }
    case FormatLibrary::PngOutput: {
      static const LibraryFormats* const pngOutput = Load(CALS_FORMAT_MODULE_PNG_OUTPUT);
      return *pngOutput;
    }
    case FormatLibrary::Tiff: {
      static const LibraryFormats* const tiff = Load(CALS_FORMAT_MODULE_TIFF);
      return *tiff;
    }
    case FormatLibrary::Gzip: {
      static const LibraryFormats* const gzip = Load(CALS_FORMAT_MODULE_GZIP);
      return *gzip;
    }
    case FormatLibrary::Pdf: break;
  }
  static const LibraryFormats* const pdf = Load(CALS_FORMAT_MODULE_PDF);
  return *pdf;
}

}  // namespace cals_tool
