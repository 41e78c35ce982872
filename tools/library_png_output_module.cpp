// The PNG output module's entry: its table.
// SPDX-License-Identifier: MIT
#include "tools/library_formats.h"
#include "tools/png_io.h"

extern "C" __attribute__((visibility("default"))) const cals_tool::LibraryFormats* cals_library_formats() {
  static constexpr cals_tool::LibraryFormats kTable = {.writePng = cals_tool::WritePng};
  return &kTable;
}
