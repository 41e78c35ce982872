// The formats module's readers: PNG through libspng, TIFF page by page through libtiff (G4 strips through the codec).
#include <optional>
#include <vector>

#include "tools/file_bytes.h"
#include "tools/library_formats.h"
#include "tools/png_io.h"
#include "tools/source_readers.h"
#include "tools/tiff_io.h"

namespace cals_tool {

std::unique_ptr<PageSource> ReadPngThroughLibspng(const ReadRequest& request) {
  return std::make_unique<SinglePage>(Settled(DecodePng(ReadWholeFile(request.path)), request.options));
}

namespace {

class TiffSource final : public PageSource {
 public:
  TiffSource(const ReadRequest& request)
      : pages_(request.path), codec_(request.codec), threshold_(request.options.threshold),
        keepStoredG4_(request.keepStoredG4) {}
  std::size_t Count() const override { return pages_.Count(); }
  SourceImage Read(std::size_t index) override {
    ConvertOptions options;
    options.threshold = threshold_;
    std::vector<std::uint8_t> g4;
    SourceImage src = Settled(pages_.Decode(index, codec_, keepStoredG4_ ? &g4 : nullptr), options);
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
