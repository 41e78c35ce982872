// The gzip module's entry: its table.
// SPDX-License-Identifier: MIT
#include "tools/byte_source.h"
#include "tools/library_formats.h"

extern "C" __attribute__((visibility("default"))) const cals_tool::LibraryFormats* cals_library_formats() {
  static constexpr cals_tool::LibraryFormats kTable = {.openGzip = cals_tool::OpenGzipThroughZlib};
  return &kTable;
}
