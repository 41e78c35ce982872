// The conversion pipeline: source by content, size checked and memory admitted, lines laid out by the target's rule, written.
#include "tools/convert_job.h"

#include "host/status.h"
#include "tools/orientation_ops.h"
#include "tools/pending_output.h"
#include "tools/pixel_admission.h"
#include "tools/tool_error.h"

namespace cals_tool {
using Orbimatix::Kernel::BitmapHandle;

namespace {

// True when the target's rule turns lines stored in `viewPerspective` upright.
bool TurnsUpright(const FileKindRow& target, int viewPerspective, const ConvertOptions& options) {
  if (viewPerspective == 1) return false;
  switch (target.orientation) {
    case OrientationRule::KeepStored: return false;
    case OrientationRule::Upright: return true;
    case OrientationRule::UprightUnlessRaw: return !options.raw;
  }
  return false;
}

// Refuses, before any pixel is decoded, a source whose lines as the target
// would hold them are larger than the target can state.
void CheckTargetCanState(const FileKindRow& target, const SourceShape& shape, bool turned) {
  // ViewPerspectives 5 to 8 store columns: upright, width and height swap.
  const bool swaps = turned && shape.viewPerspective >= 5;
  const std::int64_t w = swaps ? shape.height : shape.width, h = swaps ? shape.width : shape.height;
  if (w > target.maxWidth || h > target.maxHeight)
    throw ToolError(std::to_string(w) + " x " + std::to_string(h) + " pixels is more than " +
                        std::string(target.title) + " can state (" + std::to_string(target.maxWidth) + " x " +
                        std::to_string(target.maxHeight) + ")",
                    Orbimatix::Kernel::status::kImageTooLargeForFormat);
}

}  // namespace

SourceImage ReadSource(const CodecModule& codec, const std::string& path, const ConvertOptions& options) {
  return ReaderFor(path).read(ReadRequest{codec, path, options});
}

void ConvertFile(const CodecModule& codec, const std::string& input, const std::string& output, FileKind kind,
                 const ConvertOptions& options) {
  RefuseSameFile(input, output);
  const FileKindRow& reader = ReaderFor(input);
  const FileKindRow& row = RowOf(kind);
  const ReadRequest request{codec, input, options};
  const SourceShape shape = reader.probe(request);
  const bool turned = TurnsUpright(row, shape.viewPerspective, options);
  CheckTargetCanState(row, shape, turned);
  // Turning holds the stored and the turned bitmap at once.
  const std::uint64_t bitmapBytes = static_cast<std::uint64_t>(BitmapHandle::RowBytes(shape.width, 1)) *
                                    static_cast<std::uint64_t>(shape.height);
  const PixelAdmission admitted(std::max(shape.readingBytes, turned ? 2 * bitmapBytes : bitmapBytes));

  SourceImage src = reader.read(request);
  BitmapHandle bitmap = std::move(src.bitmap);
  if (options.dpi) bitmap.XResolution = bitmap.YResolution = *options.dpi;

  int tiffOrientation = 1;
  switch (row.orientation) {
    case OrientationRule::KeepStored:
      bitmap.ViewPerspective = src.viewPerspective;
      break;
    case OrientationRule::Upright:
      if (src.viewPerspective != 1) bitmap = UprightFromView(std::move(bitmap), src.viewPerspective);
      break;
    case OrientationRule::UprightUnlessRaw:
      if (options.raw) {
        tiffOrientation = TiffFromView(src.viewPerspective);
      } else if (src.viewPerspective != 1) {
        bitmap = UprightFromView(std::move(bitmap), src.viewPerspective);
      }
      break;
  }

  PendingOutput out(output);
  row.write(WriteRequest{row, codec, bitmap, tiffOrientation, out, output});
  out.Commit();
}

}  // namespace cals_tool
