// The readers and writers that need libtiff, libspng or libqpdf: a module of the program, loaded on first use.
#pragma once

#include <memory>

#include "tools/file_kind.h"

namespace cals_tool {

// Those libraries and what they pull in (libqpdf's crypto stack above all:
// 27 shared objects in all) cost every run of the program milliseconds of
// start-up when linked to it, whether it reads or writes any of their
// kinds or not. So they are linked to this module only, which the program
// loads from beside the kernel library (where the codec modules lie) when
// a PNG or TIFF is probed or read or a TIFF or PDF written. The module's code binds
// to the program's own for everything else.
struct LibraryFormats {
  SourceShape (*probePng)(const ReadRequest& request);
  SourceShape (*probeTiff)(const ReadRequest& request);
  std::unique_ptr<PageSource> (*readPng)(const ReadRequest& request);
  std::unique_ptr<PageSource> (*readTiff)(const ReadRequest& request);
  std::unique_ptr<PageWriter> (*openTiff)(const OpenRequest& request);
  std::unique_ptr<PageWriter> (*openPdf)(const OpenRequest& request);
  std::vector<ShownPage> (*readBackPng)(const ReadBackRequest& request);
  std::vector<ShownPage> (*readBackTiff)(const ReadBackRequest& request);
  std::vector<ShownPage> (*readBackPdf)(const ReadBackRequest& request);
};

// The module's table, loaded on the first call (on any thread); throws
// ToolError naming the file when the module cannot be loaded.
const LibraryFormats& LoadLibraryFormats();

// The module's implementations, which its table holds.
SourceShape ProbePngThroughLibspng(const ReadRequest& request);
SourceShape ProbeTiffThroughLibtiff(const ReadRequest& request);
std::unique_ptr<PageSource> ReadPngThroughLibspng(const ReadRequest& request);
std::unique_ptr<PageSource> ReadTiffThroughLibtiff(const ReadRequest& request);
std::unique_ptr<PageWriter> OpenTiffThroughLibtiff(const OpenRequest& request);
std::unique_ptr<PageWriter> OpenPdfThroughLibqpdf(const OpenRequest& request);
std::vector<ShownPage> ReadBackPngThroughLibspng(const ReadBackRequest& request);
std::vector<ShownPage> ReadBackTiffThroughLibtiff(const ReadBackRequest& request);
std::vector<ShownPage> ReadBackPdfThroughLibqpdf(const ReadBackRequest& request);

}  // namespace cals_tool

// The module's one exported symbol.
extern "C" const cals_tool::LibraryFormats* cals_library_formats();
