// Reading a source by its kind: through the codec module, or decoded by the tool and settled to 1 bit.
// SPDX-License-Identifier: MIT
#include "tools/source_readers.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <utility>

#include "host/status.h"
#include "host/stream.h"
#include "tools/codec_identify.h"
#include "tools/file_bytes.h"
#include "tools/g4_line_fault.h"
#include "tools/gray_image.h"
#include "tools/orientation_ops.h"
#include "tools/failed_tiles.h"
#include "tools/library_formats.h"
#include "tools/pbm_io.h"
#include "tools/stored_g4.h"
#include "tools/tile_directory.h"
#include "tools/tool_error.h"

namespace cals_tool {
namespace {

using Orbimatix::Kernel::FileStream;
using Orbimatix::Kernel::FILEINFO;
using Orbimatix::Kernel::Codecs::KernelCodecsRedirects;
namespace file_mode = Orbimatix::Kernel::file_mode;
namespace file_access = Orbimatix::Kernel::file_access;
namespace file_share = Orbimatix::Kernel::file_share;

// The length is compared first, so a head shorter than the magic is a plain mismatch and memcmp
// stays within it.
bool HasPrefix(std::span<const std::uint8_t> head, std::string_view magic) {
  return head.size() >= magic.size() && std::memcmp(head.data(), magic.data(), magic.size()) == 0;
}

}  // namespace

// The resolution and orientation are set after the move, which replaces the whole bitmap handle
// and would overwrite them.
SourceImage Settled(DecodedImage decoded, FileKind kind) {
  SourceImage src;
  src.format = RowOf(kind).title;
  src.bitmap = std::move(decoded.bitmap);
  src.bitmap.XResolution = decoded.xDpi;
  src.bitmap.YResolution = decoded.yDpi;
  src.bitmap.ViewPerspective = 1;
  src.viewPerspective = 1;
  return src;
}

// A negative height counts as 0 rows. The product is taken in 64 bits, so large pages do not wrap
// at 4 GiB.
std::uint64_t BitmapBytes(std::int64_t width, std::int64_t height, std::int32_t bits) {
  return static_cast<std::uint64_t>(Orbimatix::Kernel::BitmapHandle::RowBytes(width, bits)) *
         static_cast<std::uint64_t>(std::max<std::int64_t>(height, 0));
}

std::uint64_t PageBytesEitherWay(std::int64_t width, std::int64_t height) {
  return std::max(BitmapBytes(width, height), BitmapBytes(height, width));
}

// Identifies the file, collects its header records, then loads the pixels. A failed load either
// throws, saying what could be saved, or with salvage carries on with the partial bitmap. Both
// outcomes then share the steps that settle orientation, resolution and padding.
std::unique_ptr<PageSource> ReadThroughCodec(const ReadRequest& request) {
  // An identification left by ProbeThroughCodec is used up here: the exchange empties the slot, so
  // a second read with the same request identifies the file anew.
  std::optional<CodecIdentified>* const probed = request.identified;
  CodecIdentified found = probed != nullptr && probed->has_value() ? *std::exchange(*probed, std::nullopt)
                                                                  : IdentifyThroughCodec(request.codec, request.path);
  // A file of another format gets its own error type, apart from one the codec knows but cannot
  // identify without fault.
  if (found.status == Orbimatix::Kernel::status::kNotThisFormat)
    throw NotAnImageError("not a " + ReadableFamilies() + " file", found.status);
  if (found.status != 1) throw StatusError(found.status);
  KernelCodecsRedirects& redirects = found.redirects;
  FILEINFO info = found.info;
  SourceImage src;
  if (!found.note.empty()) src.notes.push_back(found.note);
  {
    // The stream lives only in this block, so it is closed again before Load opens the same path.
    auto stream = FileStream::Open(request.path, file_mode::kOpen, file_access::kRead, file_share::kRead);
    if (!stream) throw SystemError("cannot open");
    // Files of the tiled format are not searched for text records. For the others, failing to read
    // the records is no error: the page simply has none.
    if (info.Format != RowOf(FileKind::G4Tiled).hostFormat) {
      Orbimatix::Kernel::Codecs::CalsHeaderRecords records;
      if (ReadCalsHeaderRecords(redirects, stream.get(), records) == Orbimatix::Kernel::status::kSuccess) {
        // A record no writer may write as found is left out, and said so.
        std::vector<std::string> refused;
        src.records = Orbimatix::Kernel::Codecs::CalsRecordValues::FromRecords(records, &refused);
        for (const std::string& why : refused) src.notes.push_back("note: header record left out: " + why);
      }
    }
  }
  // Load is handed `info` itself, so what is decided after it rests on this copy of what
  // identification found.
  const FILEINFO identified = info;
  // 0 shows whether the coder set the orientation of what it delivered.
  src.bitmap.ViewPerspective = 0;
  // The coder reports lines done by bands, and after a fault the lines it kept.
  std::int32_t linesKept = 0;
  // Each call overwrites the count, so the last one reported stands, which after a fault is the
  // number of lines kept.
  Orbimatix::Kernel::FILEREADCALLBACK progress = [&linesKept](Orbimatix::Kernel::Object*, std::int32_t done,
                                                              std::int32_t) { linesKept = done; };
  // Where the coder found the lines of a Type 1 file's data to end, for a
  // writer that takes that data as it is.
  Orbimatix::Kernel::Codecs::G4CodingExtent extent;
  const auto status = request.codec.Load(request.path, redirects, src.bitmap, info, &progress, &extent);
  if (!Orbimatix::Kernel::Succeeded(status)) {
    // A fault after the bitmap was made leaves what decoded in it: the lines
    // before the fault, or for tiled files every tile that decoded.
    if (!src.bitmap.HasPixels() || src.bitmap.BitsPerPixel != 1) throw StatusError(status);
    // From here on the load has failed but left a 1-bit bitmap. The texts built below serve both
    // the error and the salvage note.
    const std::string why = Orbimatix::Kernel::StatusMessage(status);
    // Whatever is not CALS Type 1 is treated as tiled here, and its damage is told by tiles, not
    // by lines.
    const bool tiled = identified.Format != RowOf(FileKind::Cals1).hostFormat;
    const std::string height = std::to_string(src.bitmap.Height);
    const std::string lines =
        linesKept > 0 ? "lines 0-" + std::to_string(linesKept - 1) + " of " + height : "no line of " + height;
    // For a tiled page the tiles that failed are found by decoding each alone.
    std::string failedTiles;
    // When the directory cannot be read, failedTiles stays empty and the messages below fall back
    // to wording that names no tile.
    if (tiled)
      if (const std::optional<TileDirectory> directory = ReadTileDirectory(request.path, identified))
        failedTiles = FailedTiles(request.codec, request.path, *directory, identified.Width, identified.Height);
    const std::string lineFault = G4LineFault(status, linesKept, src.bitmap.Height);
    // Without the option the partial bitmap is dropped and the error tells what could have been
    // kept: the lines, the tiles that decoded, or all but the named tiles.
    if (!request.options.salvage) {
      const std::string saved = !tiled                ? lineFault + "; " + lines
                                : failedTiles.empty() ? why + "; the tiles that decoded"
                                                      : why + "; " + failedTiles + ", the rest";
      throw ToolError(saved + " could be saved with --salvage", status);
    }
    // Execution goes on after this with `status` still a failure, which keeps the damaged G4 data
    // out of storedG4 further down.
    src.salvaged = !tiled ? "salvaged: " + lines + " decoded, " + lineFault
                   : failedTiles.empty() ? "salvaged: G4 data of a tile invalid (" + why +
                                               "); the tiles that decoded are kept, the others white"
                                         : "salvaged: " + failedTiles + ", the rest decoded";
  }
  // For a load that succeeded this is the first check of the bitmap; a salvaged one has passed the
  // same test above.
  if (!src.bitmap.HasPixels() || src.bitmap.BitsPerPixel != 1)
    throw ToolError("the codec reported success but delivered no 1-bit pixels");
  // The 0 set before the load, or anything else outside 1 to 8, means the coder stated no usable
  // orientation, and the identified one is taken.
  const int vp = src.bitmap.ViewPerspective;
  src.viewPerspective = vp >= 1 && vp <= 8 ? vp : identified.ViewPerspective;
  // Each axis falls back by itself, so a resolution the coder did deliver is kept.
  if (src.bitmap.XResolution <= 0) src.bitmap.XResolution = identified.XResolution;
  if (src.bitmap.YResolution <= 0) src.bitmap.YResolution = identified.YResolution;
  ClearRowPadding(src.bitmap);
  src.format = HostFormatTitle(identified.Format);
  // The load decoded every line of it, so the file's G4 data is whole.
  if (request.keepStoredG4 && status == Orbimatix::Kernel::status::kSuccess && extent.known &&
      identified.Format == RowOf(FileKind::Cals1).hostFormat)
    src.storedG4 = OnlyTheImage(ReadStoredG4(request.path, Orbimatix::Kernel::Codecs::kCalsHeaderSize,
                                             src.bitmap.Width, src.bitmap.Height),
                                extent);
  return std::make_unique<SinglePage>(std::move(src));
}

std::unique_ptr<PageSource> ReadPnmSource(const ReadRequest& request) {
  return std::make_unique<SinglePage>(Settled(DecodePnm(request.path, request.options.threshold), FileKind::Pbm));
}

// Sizes the page from identification alone, with no pixel decoded, and leaves the result for
// ReadThroughCodec so that the file need not be identified twice.
SourceShape ProbeThroughCodec(const ReadRequest& request) {
  CodecIdentified found = IdentifyThroughCodec(request.codec, request.path);
  if (found.status == Orbimatix::Kernel::status::kNotThisFormat)
    throw NotAnImageError("not a " + ReadableFamilies() + " file", found.status);
  if (found.status != 1) throw StatusError(found.status);
  const FILEINFO info = found.info;
  // Refused before the byte counts are worked out, so those are computed for positive sizes only.
  if (info.Width < 1 || info.Height < 1)
    throw ToolError("the header states no valid size (" + std::to_string(info.Width) + " x " +
                    std::to_string(info.Height) + ")");
  // `found` is emptied by this move; the shape below is built from `info`, copied out beforehand.
  if (request.identified != nullptr) *request.identified = std::move(found);
  return {info.Width, info.Height, info.ViewPerspective, BitmapBytes(info.Width, info.Height),
          PageBytesEitherWay(info.Width, info.Height)};
}

// The orientation is a fixed 1, and the reading memory counts the 1-bit bitmap, also for gray or
// colour input.
SourceShape ProbePnmSource(const ReadRequest& request) {
  const PnmHeader h = ReadPnmHeader(request.path);
  return {h.width, h.height, 1, BitmapBytes(h.width, h.height), PageBytesEitherWay(h.width, h.height)};
}

// PNG and TIFF calls are passed on to the functions that LoadLibraryFormats supplies for the
// library in question, with the request unchanged.
std::unique_ptr<PageSource> ReadPngSource(const ReadRequest& request) {
  return LoadLibraryFormats(FormatLibrary::Png).readPng(request);
}
std::unique_ptr<PageSource> ReadTiffSource(const ReadRequest& request) {
  return LoadLibraryFormats(FormatLibrary::Tiff).readTiff(request);
}
SourceShape ProbePngSource(const ReadRequest& request) {
  return LoadLibraryFormats(FormatLibrary::Png).probePng(request);
}
SourceShape ProbeTiffSource(const ReadRequest& request) {
  return LoadLibraryFormats(FormatLibrary::Tiff).probeTiff(request);
}

// Takes "P4" and a newline, but not "P2" and a space. The test of head[1] against 0 is needed
// because strchr also finds the terminating zero of its string, so a zero byte would pass as a
// variant digit.
bool IsPnmHead(std::span<const std::uint8_t> head) {
  if (IsGzip(head)) return true;
  // A CALS header starts with a key, never with "P" and a variant digit.
  return head.size() >= 3 && head[0] == 'P' && head[1] != 0 && std::strchr("1456", head[1]) != nullptr &&
         std::isspace(head[2]);
}

bool IsPngHead(std::span<const std::uint8_t> head) { return HasPrefix(head, "\x89PNG\r\n\x1a\n"); }

// Little-endian and big-endian TIFF. The length of 4 is given because both marks contain a zero
// byte, at which a string_view made from the bare literal would stop: after 3 bytes for "II",
// after 2 for "MM".
bool IsTiffHead(std::span<const std::uint8_t> head) {
  return HasPrefix(head, std::string_view("II*\0", 4)) || HasPrefix(head, std::string_view("MM\0*", 4));
}

}  // namespace cals_tool
