// A gzip formats module that calls a function of the program the program does not have: one that does not fit it.
// SPDX-License-Identifier: MIT
#include <memory>

#include "tools/library_formats.h"

namespace cals_tool {

// Declared as a newer program would have it; defined nowhere.
std::unique_ptr<ByteSource> OpenGzipOfANewerProgram(int fd);

namespace {

// Called, not only referred to: a call binds through the module's lazy
// procedure links unless the module is bound whole when it loads.
std::unique_ptr<ByteSource> OpenGzip(int fd) { return OpenGzipOfANewerProgram(fd); }

}  // namespace
}  // namespace cals_tool

extern "C" __attribute__((visibility("default"))) const cals_tool::LibraryFormats* cals_library_formats() {
  static const cals_tool::LibraryFormats table{.openGzip = &cals_tool::OpenGzip};
  return &table;
}
