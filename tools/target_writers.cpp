// Writing laid-out pages into a pending output by their kind; the caller commits it.
#include "tools/target_writers.h"

#include <unistd.h>

#include "cals/cals_record_redirects.h"
#include "faxcoder/g4/g4.h"
#include "host/stream.h"
#include "tools/guarded_redirects.h"
#include "tools/pdf_writer.h"
#include "tools/pbm_io.h"
#include "tools/png_io.h"
#include "tools/record_mapping.h"
#include "tools/tiff_io.h"
#include "tools/tool_error.h"

namespace cals_tool {
namespace {

class CodecTarget final : public PageWriter {
 public:
  explicit CodecTarget(const OpenRequest& request) : request_(request) {}
  void Add(LaidOutPage& page) override {
    GuardedRedirects guarded(request_.out.Descriptor(), request_.out.TempName());
    auto table = Orbimatix::Kernel::Codecs::WithCalsRecords(guarded.Table(), page.records);
    const auto status = request_.codec.Save(request_.out.TempName(), table, page.bitmap, request_.kind.hostFormat);
    if (!Orbimatix::Kernel::Succeeded(status)) throw StatusError(status);
    if (const std::string failure = guarded.Failure(); !failure.empty()) throw ToolError(failure);
    NoteResolutionAsWritten(page);
  }

 private:
  // The resolution the saved file states, by the codec's own identify of
  // it: a CALS header states one of six steps for both directions.
  void NoteResolutionAsWritten(LaidOutPage& page) const {
    namespace K = Orbimatix::Kernel;
    const int own = ::dup(request_.out.Descriptor());  // the stream closes its own copy
    if (own < 0) throw SystemError("cannot read back " + request_.path);
    auto stream = K::FileStream::Adopt(own, K::file_access::kRead);
    if (!stream) {
      ::close(own);
      throw SystemError("cannot read back " + request_.path);
    }
    auto redirects = K::Codecs::KernelCodecsRedirects::ForFiles();
    K::FILEINFO written;
    const auto status = request_.codec.Info(stream.get(), redirects, written);
    if (status != K::status::kSuccess) throw StatusError(status);
    const K::BitmapHandle& b = page.bitmap;
    if (written.XResolution == b.XResolution && written.YResolution == b.YResolution) return;
    const std::string given = b.XResolution == b.YResolution
                                  ? std::to_string(b.XResolution)
                                  : std::to_string(b.XResolution) + " x " + std::to_string(b.YResolution);
    page.notes.push_back("note: " + given + " dpi written as " + std::to_string(written.XResolution) +
                         " dpi, the nearest " + std::string(request_.kind.title) + " states");
  }

  OpenRequest request_;
};

// PBM and PNG: one image straight to the descriptor. A resolution above
// what the file can state is left out, with a note, rather than failing
// the page.
template <void (*Write)(int fd, const BitmapHandle& bitmap, const std::string& path), std::int32_t LargestDpi>
class OneImageTarget final : public PageWriter {
 public:
  explicit OneImageTarget(const OpenRequest& request) : request_(request) {}
  void Add(LaidOutPage& page) override {
    BitmapHandle& b = page.bitmap;
    if (b.XResolution > LargestDpi || b.YResolution > LargestDpi) {
      page.notes.push_back("note: " + std::to_string(b.XResolution) + " x " + std::to_string(b.YResolution) +
                           " dpi is more than " + std::string(request_.kind.title) + " can state (" +
                           std::to_string(LargestDpi) + " dpi); the resolution is left out");
      b.XResolution = b.YResolution = 0;
    }
    Write(request_.out.Descriptor(), b, request_.path);
  }

 private:
  OpenRequest request_;
};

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
    out.dpi = b.XResolution > 0 ? b.XResolution : kAssumedDpi;
    if (!page.storedG4.empty()) {
      out.g4 = page.storedG4;
    } else {
      g4::Encode(b.Pixels(), b.Stride(), static_cast<std::uint32_t>(b.Width), static_cast<std::uint32_t>(b.Height),
                 static_cast<std::uint32_t>(b.Width), static_cast<std::uint32_t>(b.Height), false, out.g4);
    }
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

std::unique_ptr<PageWriter> OpenCodecTarget(const OpenRequest& request) {
  return std::make_unique<CodecTarget>(request);
}
std::unique_ptr<PageWriter> OpenPbmTarget(const OpenRequest& request) {
  return std::make_unique<OneImageTarget<WritePbm, INT32_MAX>>(request);
}
std::unique_ptr<PageWriter> OpenPngTarget(const OpenRequest& request) {
  return std::make_unique<OneImageTarget<WritePng, kPngLargestDpi>>(request);
}
std::unique_ptr<PageWriter> OpenTiffTarget(const OpenRequest& request) {
  return std::make_unique<TiffTarget>(request);
}
std::unique_ptr<PageWriter> OpenPdfTarget(const OpenRequest& request) {
  return std::make_unique<PdfTarget>(request);
}

}  // namespace cals_tool
