// The PDF module's writer, through libqpdf (pages coded and read back through the codec).
// SPDX-License-Identifier: MIT
#include "tools/library_formats.h"
#include "tools/output_verify.h"
#include "tools/pdf_writer.h"
#include "tools/record_mapping.h"

namespace cals_tool {
namespace {

// The sRGB profile of Debian's icc-profiles-free, for the PDF/A output intent.
constexpr const char* kSrgbProfile = "/usr/share/color/icc/sRGB.icc";

class PdfTarget final : public PageWriter {
 public:
  explicit PdfTarget(const OpenRequest& request)
      : request_(request), pdf_(request.options.pdfa, kSrgbProfile) {}
  void Add(LaidOutPage& page) override {
    const BitmapHandle& b = page.bitmap;
    PdfPage out;
    out.width = b.Width;
    out.height = b.Height;
    out.xDpi = b.XResolution > 0 ? b.XResolution : kAssumedDpi;
    out.yDpi = b.YResolution > 0 ? b.YResolution : kAssumedDpi;
    out.g4 = page.storedG4.empty() ? request_.codec.EncodeG4(b) : page.storedG4;
    pdf_.AddPage(std::move(out));
    if (!recordsTaken_ && !page.records.Empty()) {
      pdf_.SetRecords(PdfTextOf(page.records));
      recordsTaken_ = true;
    }
  }
  void Finish() override { pdf_.Write(request_.out.Descriptor(), request_.path); }

 private:
  // A page that states no resolution.
  static constexpr double kAssumedDpi = 200;
  OpenRequest request_;
  PdfDocument pdf_;
  bool recordsTaken_ = false;  // the document takes the records of its first page that has any
};

}  // namespace

std::unique_ptr<PageWriter> OpenPdfThroughLibqpdf(const OpenRequest& request) {
  return std::make_unique<PdfTarget>(request);
}

std::vector<ShownPage> ReadBackPdfThroughLibqpdf(const ReadBackRequest& request) {
  return DecodePdfPages(DescriptorPath(request.out), request.codec);
}

}  // namespace cals_tool
