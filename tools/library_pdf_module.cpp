// The PDF module's entry: its table.
// SPDX-License-Identifier: MIT
#include "tools/library_formats.h"

extern "C" __attribute__((visibility("default"))) const cals_tool::LibraryFormats* cals_library_formats() {
  static constexpr cals_tool::LibraryFormats kTable = {.openPdf = cals_tool::OpenPdfThroughLibqpdf,
                                                       .readBackPdf = cals_tool::ReadBackPdfThroughLibqpdf};
  return &kTable;
}
