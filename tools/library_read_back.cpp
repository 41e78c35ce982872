// The formats module's readers for --verify: a written PNG, TIFF or PDF read back through its descriptor.
#include "tools/library_formats.h"
#include "tools/pdf_writer.h"
#include "tools/png_io.h"
#include "tools/tiff_io.h"

namespace cals_tool {

std::vector<ShownPage> ReadBackPngThroughLibspng(const ReadBackRequest& request) {
  std::vector<ShownPage> pages;
  pages.push_back(std::move(DecodePng(DescriptorPath(request.out), std::nullopt).bitmap));
  return pages;
}

std::vector<ShownPage> ReadBackTiffThroughLibtiff(const ReadBackRequest& request) {
  TiffPages tiff(DescriptorPath(request.out));
  std::vector<ShownPage> pages;
  for (std::size_t p = 0; p < tiff.Count(); ++p)
    pages.push_back(std::move(tiff.Decode(p, request.codec, std::nullopt).bitmap));
  return pages;
}

std::vector<ShownPage> ReadBackPdfThroughLibqpdf(const ReadBackRequest& request) {
  return DecodePdfPages(DescriptorPath(request.out));
}

}  // namespace cals_tool
