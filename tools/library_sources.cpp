// The formats module's readers: PNG through libspng, TIFF page by page through libtiff (G4 strips through the codec), and their probes.
#include <algorithm>
#include <optional>
#include <vector>

#include "tools/library_formats.h"
#include "tools/png_io.h"
#include "tools/source_readers.h"
#include "tools/tiff_io.h"

namespace cals_tool {
namespace {

SourceShape TiffPageShape(const TiffHeader& h) {
  const bool across = h.orientation <= 4;  // 5 to 8 store columns: turned upright, width and height swap
  SourceShape shape{across ? h.width : h.height, across ? h.height : h.width, 1, BitmapBytes(h.width, h.height)};
  if (!h.bilevel) shape.readingBytes += BitmapBytes(h.width, h.height, 32);
  // Stored and turned at once, or the page and one of its G4 strips.
  if (h.bilevel) shape.readingBytes *= 2;
  return shape;
}

}  // namespace

std::unique_ptr<PageSource> ReadPngThroughLibspng(const ReadRequest& request) {
  return std::make_unique<SinglePage>(Settled(DecodePng(request.path, request.options.threshold), FileKind::Png));
}

SourceShape ProbePngThroughLibspng(const ReadRequest& request) {
  const PngHeader h = ReadPngHeader(request.path);
  return {h.width, h.height, 1, BitmapBytes(h.width, h.height) + (h.interlaced ? BitmapBytes(h.width, h.height, 32) : 0)};
}

SourceShape ProbeTiffThroughLibtiff(const ReadRequest& request) {
  TiffPages pages(request.path);
  SourceShape largest;
  for (std::size_t p = 0; p < pages.Count(); ++p) {
    const SourceShape page = TiffPageShape(pages.Header(p));
    largest.width = std::max(largest.width, page.width);
    largest.height = std::max(largest.height, page.height);
    largest.readingBytes = std::max(largest.readingBytes, page.readingBytes);
  }
  return largest;
}

namespace {

class TiffSource final : public PageSource {
 public:
  TiffSource(const ReadRequest& request)
      : pages_(request.path), codec_(request.codec), threshold_(request.options.threshold),
        keepStoredG4_(request.keepStoredG4) {}
  std::size_t Count() const override { return pages_.Count(); }
  SourceImage Read(std::size_t index) override {
    std::vector<std::uint8_t> g4;
    SourceImage src = Settled(pages_.Decode(index, codec_, threshold_, keepStoredG4_ ? &g4 : nullptr), FileKind::Tiff);
    src.storedG4 = std::move(g4);
    return src;
  }

 private:
  TiffPages pages_;
  const CodecModule& codec_;
  std::optional<int> threshold_;
  bool keepStoredG4_;
};

}  // namespace

std::unique_ptr<PageSource> ReadTiffThroughLibtiff(const ReadRequest& request) {
  return std::make_unique<TiffSource>(request);
}

}  // namespace cals_tool
