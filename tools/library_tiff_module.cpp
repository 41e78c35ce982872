// The TIFF module's entry: its table.
// SPDX-License-Identifier: MIT
#include "tools/library_formats.h"

// The table is a compile-time constant in static storage, so the returned pointer needs no
// freeing. C linkage keeps the symbol's name unmangled, and default visibility exports it even
// from a module built with hidden symbols.
extern "C" __attribute__((visibility("default"))) const cals_tool::LibraryFormats* cals_library_formats() {
  static constexpr cals_tool::LibraryFormats kTable = {.probeTiff = cals_tool::ProbeTiffThroughLibtiff,
                                                       .readTiff = cals_tool::ReadTiffThroughLibtiff,
                                                       .openTiff = cals_tool::OpenTiffThroughLibtiff,
                                                       .readBackTiff = cals_tool::ReadBackTiffThroughLibtiff};
  return &kTable;
}
