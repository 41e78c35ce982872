// The readers and writers needing libspng, libtiff, libqpdf or zlib: one module of the program per library, loaded on use.
// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>

#include "host/bitmap.h"
#include "tools/byte_source.h"
#include "tools/file_kind.h"

namespace cals_tool {

// Those libraries and what they pull in (libtiff seven more, libqpdf its
// crypto stack: 27 shared objects in all) cost every run of the program
// milliseconds of start-up when linked to it, whether it reads or writes
// any of their kinds or not. So each is linked to a module of its own,
// which the program loads from beside the kernel library (where the codec
// modules lie) the first time a kind of it is read, written or read back;
// the modules' code binds to the program's own for everything else.
// PNG output, which needs libdeflate (and zlib's inflate, to find where a
// band's last block begins) but not
// libspng, is a module of its own; the PNG module inflates 1-bit input
// through libdeflate too. zlib's gz reader, for gzip'd PBM input, is one
// too: a program started for any other file loads no zlib.
enum class FormatLibrary { Png, PngOutput, Tiff, Pdf, Gzip };

// A module's table; the entries of the other modules' kinds are null.
struct LibraryFormats {
  SourceShape (*probePng)(const ReadRequest& request) = nullptr;
  SourceShape (*probeTiff)(const ReadRequest& request) = nullptr;
  std::unique_ptr<PageSource> (*readPng)(const ReadRequest& request) = nullptr;
  std::unique_ptr<PageSource> (*readTiff)(const ReadRequest& request) = nullptr;
  void (*writePng)(int fd, const Orbimatix::Kernel::BitmapHandle& bitmap, const std::string& path,
                   unsigned threads) = nullptr;
  std::unique_ptr<PageWriter> (*openTiff)(const OpenRequest& request) = nullptr;
  std::unique_ptr<PageWriter> (*openPdf)(const OpenRequest& request) = nullptr;
  std::vector<ShownPage> (*readBackPng)(const ReadBackRequest& request) = nullptr;
  std::vector<ShownPage> (*readBackTiff)(const ReadBackRequest& request) = nullptr;
  std::vector<ShownPage> (*readBackPdf)(const ReadBackRequest& request) = nullptr;
  std::unique_ptr<ByteSource> (*openGzip)(int fd) = nullptr;
};

// The table of the library's module, loaded on the first call (on any
// thread); throws ToolError naming the file when it cannot be loaded.
const LibraryFormats& LoadLibraryFormats(FormatLibrary library);

// The modules' implementations, which their tables hold.
SourceShape ProbePngThroughLibspng(const ReadRequest& request);
std::unique_ptr<PageSource> ReadPngThroughLibspng(const ReadRequest& request);
// WritePng (png_io.h) is the PNG output module's writer.
SourceShape ProbeTiffThroughLibtiff(const ReadRequest& request);
std::unique_ptr<PageSource> ReadTiffThroughLibtiff(const ReadRequest& request);
std::unique_ptr<PageWriter> OpenTiffThroughLibtiff(const OpenRequest& request);
std::unique_ptr<PageWriter> OpenPdfThroughLibqpdf(const OpenRequest& request);
// --verify's readers: a written PNG, TIFF or PDF read back through its descriptor.
std::vector<ShownPage> ReadBackPngThroughLibspng(const ReadBackRequest& request);
std::vector<ShownPage> ReadBackTiffThroughLibtiff(const ReadBackRequest& request);
std::vector<ShownPage> ReadBackPdfThroughLibqpdf(const ReadBackRequest& request);

}  // namespace cals_tool

// Each module's one exported symbol.
extern "C" const cals_tool::LibraryFormats* cals_library_formats();
