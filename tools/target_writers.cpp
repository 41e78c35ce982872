// Writing a laid-out bitmap into a pending output by its kind; the caller commits it.
#include "tools/target_writers.h"

#include "tools/guarded_redirects.h"
#include "tools/pbm_io.h"
#include "tools/png_io.h"
#include "tools/tiff_io.h"
#include "tools/tool_error.h"

namespace cals_tool {

void WriteThroughCodec(const WriteRequest& request) {
  GuardedRedirects guarded(request.out.Descriptor(), request.out.TempName());
  const auto status = request.codec.Save(request.out.TempName(), guarded.Table(), request.bitmap, request.kind.hostFormat);
  if (!Orbimatix::Kernel::Succeeded(status)) throw StatusError(status);
  if (const std::string failure = guarded.Failure(); !failure.empty()) throw ToolError(failure);
}

void WritePbmTarget(const WriteRequest& request) { WritePbm(request.out.Descriptor(), request.bitmap, request.path); }
void WritePngTarget(const WriteRequest& request) { WritePng(request.out.Descriptor(), request.bitmap, request.path); }
void WriteTiffTarget(const WriteRequest& request) {
  WriteTiffG4(request.out.Descriptor(), request.bitmap, request.tiffOrientation, request.path);
}

}  // namespace cals_tool
