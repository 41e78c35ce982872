// The conversion pipeline: source by content, lines laid out by the target's orientation rule, written by its row.
#include "tools/convert_job.h"

#include "tools/orientation_ops.h"
#include "tools/pending_output.h"

namespace cals_tool {
using Orbimatix::Kernel::BitmapHandle;

SourceImage ReadSource(const CodecModule& codec, const std::string& path, const ConvertOptions& options) {
  return ReaderFor(path).read(ReadRequest{codec, path, options});
}

void ConvertFile(const CodecModule& codec, const std::string& input, const std::string& output, FileKind kind,
                 const ConvertOptions& options) {
  RefuseSameFile(input, output);
  SourceImage src = ReadSource(codec, input, options);
  BitmapHandle bitmap = std::move(src.bitmap);
  if (options.dpi) bitmap.XResolution = bitmap.YResolution = *options.dpi;

  const FileKindRow& row = RowOf(kind);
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
