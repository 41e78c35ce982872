// The formats module's entry: its table of readers and writers.
#include "tools/library_formats.h"

// The loader finds this entry with dlsym by its plain name, so it needs C linkage and default
// visibility.
extern "C" __attribute__((visibility("default"))) const cals_tool::LibraryFormats* cals_library_formats() {
  static constexpr cals_tool::LibraryFormats kTable = {
      cals_tool::ProbePngThroughLibspng, cals_tool::ProbeTiffThroughLibtiff, cals_tool::ReadPngThroughLibspng,
      cals_tool::ReadTiffThroughLibtiff, cals_tool::OpenTiffThroughLibtiff,  cals_tool::OpenPdfThroughLibqpdf,
      cals_tool::ReadBackPngThroughLibspng, cals_tool::ReadBackTiffThroughLibtiff,
      cals_tool::ReadBackPdfThroughLibqpdf};
  // The table is static, so the pointer the loader caches outlives this call.
  return &kTable;
}
