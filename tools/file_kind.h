// The tool's file kinds, a table row each: names, extensions, host format, orientation rule, reader, writer.
// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/codec_module.h"
#include "tools/output_verify.h"
#include "tools/page_writer.h"
#include "tools/source_image.h"

namespace cals_tool {

enum class FileKind { Cals1, Cals2, G4Tiled, Pbm, Png, Tiff, Pdf };

// How the stored lines of a source are laid out for a kind's writer.
enum class OrientationRule {
  KeepStored,        // lines and their ViewPerspective go over unchanged
  Upright,           // turned upright: the file records no orientation
  UprightUnlessRaw,  // turned upright; --raw keeps them and the file records the orientation
};

struct CodecIdentified;

struct ReadRequest {
  const CodecModule& codec;
  const std::string& path;
  const ConvertOptions& options;
  bool keepStoredG4 = false;  // the writer embeds a CALS Type 1 or G4 TIFF source's G4 data as it is
  // Where the probe of a codec kind leaves the codec's identify of the file
  // for the read to take up, rather than open and identify it again (null:
  // each asks the codec itself).
  std::optional<CodecIdentified>* identified = nullptr;
};

struct FileKindRow {
  FileKind kind;
  std::string_view name;                       // --format
  std::array<std::string_view, 3> extensions;  // lower case; the first is what a batch writes, empty ones unused
  std::int32_t hostFormat;                     // the codec's format id, 0 for the tool's own kinds
  std::string_view title;                      // as identify reports and messages name it
  std::string_view family;                     // in the list of what can be read; empty for what is only written
  OrientationRule orientation;
  bool multiPage;      // holds several pages
  bool embedsStoredG4; // takes a CALS Type 1 or G4 TIFF source's G4 data as it is
  bool statesResolution;  // always states one (a header field, a page size): 200 dpi when the source has none
  // True when a file's first 8 bytes (fewer for short files) are of this
  // kind; null for the codec's kinds, which its identify tells apart, and
  // for kinds only written.
  bool (*sniff)(std::span<const std::uint8_t> head);
  // The source's size and reading memory from its headers alone; null for kinds only written.
  SourceShape (*probe)(const ReadRequest& request);
  std::unique_ptr<PageSource> (*read)(const ReadRequest& request);  // null for kinds only written
  std::unique_ptr<PageWriter> (*write)(const OpenRequest& request);
  // The largest width and height a file of this kind can state; checked
  // against the source's size before any pixel is decoded.
  std::int64_t maxWidth, maxHeight;
  // The pages of a written file as they are shown (--verify).
  std::vector<ShownPage> (*readBack)(const ReadBackRequest& request);
};

// Every kind, in the order the usage text lists them.
std::span<const FileKindRow> FileKinds();
const FileKindRow& RowOf(FileKind kind);

std::optional<FileKind> KindFromFormatName(std::string_view name);
// By the extension of `path`, case-insensitive.
std::optional<FileKind> KindFromExtension(const std::string& path);
// The row whose sniff claims the file's first bytes, or the codec's when
// none does (the codec reads what it identifies, whatever its format).
const FileKindRow& ReaderFor(const std::string& path);

// "CALS Type 1" for host format 50, and so on; "format N" otherwise.
std::string HostFormatTitle(std::int32_t hostFormat);
// "cals1, cals2, g4tiled, pbm, png, tiff"
std::string FormatNameList();
// "tiff" (the names of the kinds that hold several pages, "a or b")
std::string MultiPageKindList();
// "CALS, G4 raster, PBM, PNG or TIFF"
std::string ReadableFamilies();
// One line per kind for the usage text: name, title and extensions.
std::string KindLines();

}  // namespace cals_tool
