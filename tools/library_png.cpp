// The PNG module's reader and probe, through libspng.
// SPDX-License-Identifier: MIT
#include "tools/library_formats.h"
#include "tools/output_verify.h"
#include "tools/png_io.h"
#include "tools/png_whole_rows.h"
#include "tools/source_readers.h"

namespace cals_tool {

std::unique_ptr<PageSource> ReadPngThroughLibspng(const ReadRequest& request) {
  return std::make_unique<SinglePage>(Settled(DecodePng(request.path, request.options.threshold), FileKind::Png));
}

SourceShape ProbePngThroughLibspng(const ReadRequest& request) {
  const PngHeader h = ReadPngHeader(request.path);
  // Besides the bitmap: an interlaced image whole at 32 bits, or a 1-bit one's file and the bitmap's work room.
  const std::uint64_t reading = h.interlaced   ? BitmapBytes(h.width, h.height, 32)
                                : h.oneBitRows ? WholeRowsBytes(h.width, h.height, h.fileBytes)
                                               : 0;
  return {h.width, h.height, 1, BitmapBytes(h.width, h.height) + reading, PageBytesEitherWay(h.width, h.height)};
}

std::vector<ShownPage> ReadBackPngThroughLibspng(const ReadBackRequest& request) {
  std::vector<ShownPage> pages;
  pages.push_back(std::move(DecodePng(DescriptorPath(request.out), std::nullopt).bitmap));
  return pages;
}

}  // namespace cals_tool
