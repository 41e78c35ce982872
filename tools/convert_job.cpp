// The conversion pipeline: source by content, lines laid out by the target's orientation rule, written by its row.
#include "tools/convert_job.h"

#include "tools/orientation_ops.h"
#include "tools/pending_output.h"

namespace cals_tool {
using Orbimatix::Kernel::BitmapHandle;

SourceImage ReadSource(const CodecModule& codec, const std::string& path, const ConvertOptions& options) {
  return ReaderFor(path).read(ReadRequest{codec, path, options});
}

std::vector<std::string> ConvertFile(const CodecModule& codec, const std::string& input, const std::string& output,
                                     FileKind kind, const ConvertOptions& options) {
  RefuseSameFile(input, output);
  SourceImage src = ReadSource(codec, input, options);
  std::vector<std::string> notes = std::move(src.notes);
  BitmapHandle bitmap = std::move(src.bitmap);
  const FileKindRow& row = RowOf(kind);
  if (options.dpi) {
    bitmap.XResolution = bitmap.YResolution = *options.dpi;
  } else if (row.hostFormat != 0 && (bitmap.XResolution <= 0 || bitmap.YResolution <= 0)) {
    // The codec's formats always state a resolution; PBM, PNG and TIFF
    // output simply records none.
    bitmap.XResolution = bitmap.YResolution = kAssumedDpi;
    notes.push_back("note: the source states no resolution; " + std::to_string(kAssumedDpi) + " dpi written");
  }

  int tiffOrientation = 1;
  switch (row.orientation) {
    case OrientationRule::KeepStored:
      if (options.upright && src.viewPerspective != 1) {
        bitmap = UprightFromView(std::move(bitmap), src.viewPerspective);
      } else {
        bitmap.ViewPerspective = src.viewPerspective;
      }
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
  row.write(WriteRequest{row, codec, bitmap, tiffOrientation, out, output, notes});
  out.Commit();
  return notes;
}

}  // namespace cals_tool
