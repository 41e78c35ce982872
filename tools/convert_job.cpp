// The conversion pipeline: source by content, orientation by target, codec saves through the guarded table.
#include "tools/convert_job.h"

#include "host/stream.h"
#include "tools/file_bytes.h"
#include "tools/gray_image.h"
#include "tools/guarded_redirects.h"
#include "tools/orientation_ops.h"
#include "tools/pbm_io.h"
#include "tools/pending_output.h"
#include "tools/png_io.h"
#include "tools/tiff_io.h"
#include "tools/tool_error.h"

namespace cals_tool {
namespace {

using Orbimatix::Kernel::BitmapHandle;
using Orbimatix::Kernel::FileStream;
using Orbimatix::Kernel::FILEINFO;
using Orbimatix::Kernel::Codecs::KernelCodecsRedirects;
namespace file_mode = Orbimatix::Kernel::file_mode;
namespace file_access = Orbimatix::Kernel::file_access;
namespace file_share = Orbimatix::Kernel::file_share;

SourceImage ReadThroughCodec(const CodecModule& codec, const std::string& path) {
  KernelCodecsRedirects redirects = KernelCodecsRedirects::ForFiles();
  FILEINFO info;
  {
    auto stream = FileStream::Open(path, file_mode::kOpen, file_access::kRead, file_share::kRead);
    if (!stream) throw SystemError("cannot open");
    const auto status = codec.Info(stream.get(), redirects, info);
    if (status != 1) {
      if (status == Orbimatix::Kernel::status::kNotThisFormat)
        throw ToolError("not a CALS, G4 raster, PBM, PNG or TIFF file", status);
      throw StatusError(status);
    }
  }
  const FILEINFO identified = info;
  SourceImage src;
  // 0 shows whether the coder set the orientation of what it delivered.
  src.bitmap.ViewPerspective = 0;
  const auto status = codec.Load(path, redirects, src.bitmap, info);
  if (!Orbimatix::Kernel::Succeeded(status)) throw StatusError(status);
  if (!src.bitmap.HasPixels() || src.bitmap.BitsPerPixel != 1)
    throw ToolError("the codec reported success but delivered no 1-bit pixels");
  const int vp = src.bitmap.ViewPerspective;
  src.viewPerspective = vp >= 1 && vp <= 8 ? vp : identified.ViewPerspective;
  if (src.bitmap.XResolution <= 0) src.bitmap.XResolution = identified.XResolution;
  if (src.bitmap.YResolution <= 0) src.bitmap.YResolution = identified.YResolution;
  ClearRowPadding(src.bitmap);
  return src;
}

void SaveThroughCodec(const CodecModule& codec, BitmapHandle& bitmap, FileKind kind, PendingOutput& out) {
  out.CloseDescriptor();  // the codec opens the temporary by name
  GuardedRedirects guarded;
  const auto status = codec.Save(out.TempPath(), guarded.Table(), bitmap, HostFormatOf(kind));
  if (!Orbimatix::Kernel::Succeeded(status)) throw StatusError(status);
  if (const std::string failure = guarded.Failure(); !failure.empty()) throw ToolError(failure);
  out.Commit();
}

}  // namespace

SourceImage ReadSource(const CodecModule& codec, const std::string& path, const ConvertOptions& options) {
  const Magic magic = SniffMagic(path);
  if (magic == Magic::None) return ReadThroughCodec(codec, path);
  DecodedImage decoded;
  if (magic == Magic::Tiff) {
    decoded = DecodeTiff(path);
  } else {
    std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    if (magic == Magic::Gzip) bytes = Gunzip(bytes);
    if (magic == Magic::Png) {
      decoded = DecodePng(bytes);
    } else if (!bytes.empty() && bytes[0] == 'P') {
      decoded = DecodePnm(bytes);
    } else {
      throw ToolError("gzip'd data that is not a PNM image");
    }
  }
  SourceImage src;
  src.bitmap = TakeBilevel(decoded, options.threshold);
  src.viewPerspective = 1;
  return src;
}

void ConvertFile(const CodecModule& codec, const std::string& input, const std::string& output, FileKind kind,
                 const ConvertOptions& options) {
  RefuseSameFile(input, output);
  SourceImage src = ReadSource(codec, input, options);
  BitmapHandle bitmap = std::move(src.bitmap);
  if (options.dpi) bitmap.XResolution = bitmap.YResolution = *options.dpi;

  int tiffOrientation = 1;
  switch (kind) {
    case FileKind::Cals1:
    case FileKind::Cals2:
      // Stored lines and their orientation record go over unchanged.
      bitmap.ViewPerspective = src.viewPerspective;
      break;
    case FileKind::G4Tiled:
      // Its header can only say "upright", so the pixels are turned.
      if (src.viewPerspective != 1) bitmap = UprightFromView(std::move(bitmap), src.viewPerspective);
      break;
    case FileKind::Pbm:
    case FileKind::Png:
    case FileKind::Tiff:
      if (options.raw) {
        tiffOrientation = TiffFromView(src.viewPerspective);
      } else if (src.viewPerspective != 1) {
        bitmap = UprightFromView(std::move(bitmap), src.viewPerspective);
      }
      break;
  }

  PendingOutput out(output);
  switch (kind) {
    case FileKind::Cals1:
    case FileKind::Cals2:
    case FileKind::G4Tiled:
      SaveThroughCodec(codec, bitmap, kind, out);
      return;
    case FileKind::Pbm:
      WritePbm(out.Descriptor(), bitmap, output);
      break;
    case FileKind::Png:
      WritePng(out.Descriptor(), bitmap, output);
      break;
    case FileKind::Tiff:
      WriteTiffG4(out.Descriptor(), bitmap, tiffOrientation, output);
      break;
  }
  out.Commit();
}

}  // namespace cals_tool
