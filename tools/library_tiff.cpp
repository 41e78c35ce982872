// The TIFF module's reader, probe and writer, through libtiff (G4 strips coded and decoded through the codec).
// SPDX-License-Identifier: MIT
#include <algorithm>
#include <optional>
#include <vector>

#include "tools/library_formats.h"
#include "tools/output_verify.h"
#include "tools/record_mapping.h"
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

// The source's G4 data goes in as it is where it codes the rows being
// written; other pages are coded by the codec's fax coder.
class TiffTarget final : public PageWriter {
 public:
  explicit TiffTarget(const OpenRequest& request)
      : codec_(request.codec), tiff_(request.out.Descriptor(), request.path) {}
  void Add(LaidOutPage& page) override {
    const TiffPageText text = TiffTextOf(page.records);
    if (!page.storedG4.empty()) {
      tiff_.AddPage(page.bitmap, page.storedG4, page.tiffOrientation, text);
    } else {
      tiff_.AddPage(page.bitmap, codec_.EncodeG4(page.bitmap), page.tiffOrientation, text);
    }
  }
  void Finish() override { tiff_.Finish(); }

 private:
  const CodecModule& codec_;
  TiffG4Writer tiff_;
};

}  // namespace

SourceShape ProbeTiffThroughLibtiff(const ReadRequest& request) {
  TiffPages pages(request.path);
  SourceShape largest;
  for (std::size_t p = 0; p < pages.Count(); ++p) {
    const SourceShape page = TiffPageShape(pages.Header(p));
    largest.width = std::max(largest.width, page.width);
    largest.height = std::max(largest.height, page.height);
    largest.readingBytes = std::max(largest.readingBytes, page.readingBytes);
    if (!request.options.page || *request.options.page == p + 1)
      largest.pagesBytes += PageBytesEitherWay(page.width, page.height);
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

std::unique_ptr<PageWriter> OpenTiffThroughLibtiff(const OpenRequest& request) {
  return std::make_unique<TiffTarget>(request);
}

std::vector<ShownPage> ReadBackTiffThroughLibtiff(const ReadBackRequest& request) {
  TiffPages tiff(DescriptorPath(request.out));
  std::vector<ShownPage> pages;
  for (std::size_t p = 0; p < tiff.Count(); ++p)
    pages.push_back(std::move(tiff.Decode(p, request.codec, std::nullopt).bitmap));
  return pages;
}

}  // namespace cals_tool
