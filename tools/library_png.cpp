// The PNG module's reader and probe, through libspng.
#include "tools/library_formats.h"
#include "tools/png_io.h"
#include "tools/source_readers.h"

namespace cals_tool {

std::unique_ptr<PageSource> ReadPngThroughLibspng(const ReadRequest& request) {
  return std::make_unique<SinglePage>(Settled(DecodePng(request.path, request.options.threshold), FileKind::Png));
}

SourceShape ProbePngThroughLibspng(const ReadRequest& request) {
  const PngHeader h = ReadPngHeader(request.path);
  return {h.width, h.height, 1, BitmapBytes(h.width, h.height) + (h.interlaced ? BitmapBytes(h.width, h.height, 32) : 0)};
}

}  // namespace cals_tool
