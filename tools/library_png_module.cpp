// The PNG module's entry: its table.
// SPDX-License-Identifier: MIT
#include "tools/library_formats.h"

extern "C" __attribute__((visibility("default"))) const cals_tool::LibraryFormats* cals_library_formats() {
  // Entries not named here keep their null defaults, so callers must use this module's table only
  // for reading, probing and reading back PNG.
  static constexpr cals_tool::LibraryFormats kTable = {.probePng = cals_tool::ProbePngThroughLibspng,
                                                       .readPng = cals_tool::ReadPngThroughLibspng,
                                                       .readBackPng = cals_tool::ReadBackPngThroughLibspng};
  return &kTable;
}
