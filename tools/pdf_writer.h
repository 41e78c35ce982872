// PDF output through libqpdf: one page per image, each a G4 image mask placed upright, optionally PDF/A-2b.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/bitmap.h"
#include "tools/codec_module.h"
#include "tools/record_mapping.h"

class QPDF;

namespace cals_tool {

// An upright image: its T.6 data, size in pixels and resolution.
struct PdfPage {
  std::vector<std::uint8_t> g4;
  std::int32_t width = 0, height = 0;
  double xDpi = 200, yDpi = 200;  // along the rows, down the columns (204 x 98 for fax)
};

// Pages collected in a QPDF document and written by Write to a descriptor.
// Each page is the image's size in points (pixels x 72 / dpi in each direction), filled by an
// XObject /Subtype /Image /ImageMask true with /CCITTFaxDecode /K -1
// (/BlackIs1 false: the decoded 0 bits, which are the coded black pixels,
// are painted) in black, "0 g", through the matrix [w 0 0 h 0 0]. The
// records go into the document information and the XMP metadata
// (PdfTextOf); the trailer has a /ID made from the content. With `pdfa` the
// XMP also says pdfaid part 2, conformance B, and the catalog has an sRGB
// output intent whose ICC profile is read from `iccProfile`.
class PdfDocument {
 public:
  PdfDocument(bool pdfa, std::string iccProfile);
  ~PdfDocument();
  void AddPage(PdfPage page);
  // The document's records, as PdfTextOf maps them.
  void SetRecords(const PdfRecordText& text) { text_ = text; }
  // Writes the whole file to `fd` (which stays the caller's); throws ToolError.
  void Write(int fd, const std::string& path);

 private:
  std::unique_ptr<QPDF> pdf_;
  bool pdfa_;
  std::string iccProfile_;
  PdfRecordText text_;
};

// The image of every page of a PDF this writer made, decoded through the
// codec's fax coder: for --verify. Throws ToolError for anything else.
std::vector<Orbimatix::Kernel::BitmapHandle> DecodePdfPages(const std::string& path, const CodecModule& codec);

}  // namespace cals_tool
