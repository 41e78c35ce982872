// Writing a laid-out bitmap into a pending output by its kind; the caller commits it.
#include "tools/target_writers.h"

#include <unistd.h>

#include "host/stream.h"
#include "tools/guarded_redirects.h"
#include "tools/pbm_io.h"
#include "tools/png_io.h"
#include "tools/tiff_io.h"
#include "tools/tool_error.h"

namespace cals_tool {

namespace {
// The resolution the saved file states, by the codec's own identify of it:
// CALS headers state one of six steps for both directions.
void NoteResolutionAsWritten(const WriteRequest& request) {
  namespace K = Orbimatix::Kernel;
  const int own = ::dup(request.out.Descriptor());  // the stream closes its own copy
  if (own < 0) throw SystemError("cannot read back " + request.path);
  auto stream = K::FileStream::Adopt(own, K::file_access::kRead);
  if (!stream) {
    ::close(own);
    throw SystemError("cannot read back " + request.path);
  }
  auto redirects = K::Codecs::KernelCodecsRedirects::ForFiles();
  K::FILEINFO written;
  const auto status = request.codec.Info(stream.get(), redirects, written);
  if (status != K::status::kSuccess) throw StatusError(status);
  const K::BitmapHandle& b = request.bitmap;
  if (written.XResolution == b.XResolution && written.YResolution == b.YResolution) return;
  const std::string wanted = b.XResolution == b.YResolution ? std::to_string(b.XResolution)
                                                            : std::to_string(b.XResolution) + " x " + std::to_string(b.YResolution);
  request.notes.push_back("note: " + wanted + " dpi written as " + std::to_string(written.XResolution) + " dpi, the nearest " +
                          std::string(request.kind.title) + " states");
}
}  // namespace

void WriteThroughCodec(const WriteRequest& request) {
  GuardedRedirects guarded(request.out.Descriptor(), request.out.TempName());
  const auto status = request.codec.Save(request.out.TempName(), guarded.Table(), request.bitmap, request.kind.hostFormat);
  if (!Orbimatix::Kernel::Succeeded(status)) throw StatusError(status);
  if (const std::string failure = guarded.Failure(); !failure.empty()) throw ToolError(failure);
  NoteResolutionAsWritten(request);
}

void WritePbmTarget(const WriteRequest& request) { WritePbm(request.out.Descriptor(), request.bitmap, request.path); }
void WritePngTarget(const WriteRequest& request) { WritePng(request.out.Descriptor(), request.bitmap, request.path); }
void WriteTiffTarget(const WriteRequest& request) {
  WriteTiffG4(request.out.Descriptor(), request.bitmap, request.tiffOrientation, request.path);
}

}  // namespace cals_tool
