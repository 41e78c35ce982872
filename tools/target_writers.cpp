// Writing laid-out pages into a pending output by their kind; the caller commits it.
// SPDX-License-Identifier: MIT
#include "tools/target_writers.h"

#include <unistd.h>

#include "cals/cals_record_redirects.h"
#include "host/calling_thread_flag.h"
#include "host/last_fax_work_flag.h"
#include "host/stored_g4_coding.h"
#include "host/stream.h"
#include "tools/guarded_redirects.h"
#include "tools/library_formats.h"
#include "tools/pbm_io.h"
#include "tools/png_io.h"
#include "tools/stored_g4.h"
#include "tools/tool_error.h"

namespace cals_tool {
namespace {

class CodecTarget final : public PageWriter {
 public:
  explicit CodecTarget(const OpenRequest& request) : request_(request) {}
  void Add(LaidOutPage& page) override {
    namespace C = Orbimatix::Kernel::Codecs;
    GuardedRedirects guarded(request_.out.Descriptor(), request_.out.TempName());
    auto table = C::WithCalsRecords(guarded.Table(), page.records);
    // The source's own coding of these rows goes in as it is: only a kind
    // that embeds stored G4 (CALS Type 1) is given any.
    C::StoredG4Coding stored(page.bitmap.Width, page.bitmap.Height, EofbEndedCoding(page.storedG4));
    const bool passes = !stored.coded.empty();
    // A batch gives each file one thread: its page is coded on it alone.
    // A single conversion ends with this save unless --verify reads the
    // output back through the coder: the coder's workers need not wait
    // parked for the exit to wake them.
    const bool batch = request_.options.threadsPerFile == 1;
    const std::uint32_t flags = (passes ? C::kSaveFlagStoredG4 : 0) | (batch ? C::kSaveFlagCallingThread : 0) |
                                (!batch && !request_.options.verify ? C::kSaveFlagLastFaxWork : 0);
    const auto status = request_.codec.Save(request_.out.TempName(), table, page.bitmap, request_.kind.hostFormat,
                                            nullptr, flags, passes ? &stored : nullptr);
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
    const auto status = request_.codec.Info(*stream, redirects, written);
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
template <void (*Write)(int fd, const BitmapHandle& bitmap, const std::string& path, unsigned threads),
          std::int32_t LargestDpi>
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
    Write(request_.out.Descriptor(), b, request_.path, request_.options.threadsPerFile);
  }

 private:
  OpenRequest request_;
};

// PNG is written by the PNG output module, loaded on first use.
void WritePngThroughModule(int fd, const BitmapHandle& bitmap, const std::string& path, unsigned threads) {
  LoadLibraryFormats(FormatLibrary::PngOutput).writePng(fd, bitmap, path, threads);
}

// PBM is written on the calling thread alone.
void WritePbmOnOneThread(int fd, const BitmapHandle& bitmap, const std::string& path, unsigned) {
  WritePbm(fd, bitmap, path);
}

}  // namespace

std::unique_ptr<PageWriter> OpenCodecTarget(const OpenRequest& request) {
  return std::make_unique<CodecTarget>(request);
}
std::unique_ptr<PageWriter> OpenPbmTarget(const OpenRequest& request) {
  return std::make_unique<OneImageTarget<WritePbmOnOneThread, INT32_MAX>>(request);
}
std::unique_ptr<PageWriter> OpenPngTarget(const OpenRequest& request) {
  return std::make_unique<OneImageTarget<WritePngThroughModule, kPngLargestDpi>>(request);
}
std::unique_ptr<PageWriter> OpenTiffTarget(const OpenRequest& request) {
  return LoadLibraryFormats(FormatLibrary::Tiff).openTiff(request);
}
std::unique_ptr<PageWriter> OpenPdfTarget(const OpenRequest& request) {
  return LoadLibraryFormats(FormatLibrary::Pdf).openPdf(request);
}

void LoadWriterLibraries(FileKind kind, bool verify) {
  try {
    switch (kind) {
      case FileKind::Png:
        LoadLibraryFormats(FormatLibrary::PngOutput);
        if (verify) LoadLibraryFormats(FormatLibrary::Png);
        break;
      case FileKind::Tiff: LoadLibraryFormats(FormatLibrary::Tiff); break;
      case FileKind::Pdf: LoadLibraryFormats(FormatLibrary::Pdf); break;
      default: break;  // the codec's kinds and PBM need no module of their own
    }
  } catch (const ToolError&) {
  }
}

}  // namespace cals_tool
