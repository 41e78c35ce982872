// The file-kind table and what is made from it: lookups, the reader by magic bytes, the lists in messages and usage.
// SPDX-License-Identifier: MIT
#include "tools/file_kind.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "cals/cals_header_writer.h"
#include "host/formats.h"
#include "tools/file_bytes.h"
#include "tools/source_readers.h"
#include "tools/target_writers.h"
#include "tools/tool_error.h"

namespace cals_tool {
namespace {

using R = OrientationRule;
namespace formats = Orbimatix::Kernel::formats;

// Sizes a file can state: CALS headers six decimal digits (the header
// writer's kCalsMaxDimension; Type 2's 196 x 196 tiles stay within its tile
// count); the binary G4 header a width of 1 to 8191 whole bytes less the
// last byte's padding, 65528 pixels, and 65535 lines; PNG 2^31 - 1; PBM and
// TIFF any size a bitmap can have.
constexpr std::int64_t kAnySize = INT32_MAX;
constexpr std::int64_t kCalsSide = Orbimatix::Kernel::Codecs::kCalsMaxDimension;

constexpr FileKindRow kKinds[] = {
    // kind, name, extensions, host format, title, family, orientation, multi-page, embeds stored G4,
    // states a resolution, sniff, probe, reader, writer, largest width and height
    {FileKind::Cals1, "cals1", {".cal", ".cals", ".ct1"}, formats::kCalsType1, "CALS Type 1", "CALS", R::KeepStored,
     false, true, true, nullptr, ProbeThroughCodec, ReadThroughCodec, OpenCodecTarget, kCalsSide, kCalsSide,
     ReadBackThroughCodec},
    {FileKind::Cals2, "cals2", {".ct2"}, formats::kCalsType2, "CALS Type 2, tiled", "CALS", R::KeepStored, false,
     false, true, nullptr, ProbeThroughCodec, ReadThroughCodec, OpenCodecTarget, kCalsSide, kCalsSide,
     ReadBackThroughCodec},
    {FileKind::G4Tiled, "g4tiled", {".g4t"}, formats::kBinaryG4, "binary-header G4 raster, tiled", "G4 raster",
     R::Upright, false, false, true, nullptr, ProbeThroughCodec, ReadThroughCodec, OpenCodecTarget, 65528, 65535,
     ReadBackThroughCodec},
    {FileKind::Pbm, "pbm", {".pbm"}, 0, "PBM", "PBM", R::UprightUnlessRaw, false, false, false, IsPnmHead,
     ProbePnmSource, ReadPnmSource, OpenPbmTarget, kAnySize, kAnySize, ReadBackPnm},
    {FileKind::Png, "png", {".png"}, 0, "PNG", "PNG", R::UprightUnlessRaw, false, false, false, IsPngHead,
     ProbePngSource, ReadPngSource, OpenPngTarget, INT32_MAX, INT32_MAX, ReadBackPng},
    {FileKind::Tiff, "tiff", {".tif", ".tiff"}, 0, "TIFF", "TIFF", R::UprightUnlessRaw, true, true, false,
     IsTiffHead, ProbeTiffSource, ReadTiffSource, OpenTiffTarget, kAnySize, kAnySize, ReadBackTiff},
    // Upright rows: poppler's splash renderer misplaces pixels of an image
    // mask drawn flipped or turned by its matrix (measured: 0.7 % of a page),
    // while all four renderers agree exactly on an upright one. A PDF page
    // states its size in points as a real number: any bitmap fits.
    {FileKind::Pdf, "pdf", {".pdf"}, 0, "PDF", "", R::Upright, true, true, true, nullptr, nullptr, nullptr,
     OpenPdfTarget, kAnySize, kAnySize, ReadBackPdf},
};

// "a, b or c" / "a, b, c" of the distinct entries, in table order.
template <typename Field>
std::string Listed(Field field, const char* lastSeparator) {
  std::vector<std::string_view> items;
  for (const FileKindRow& row : kKinds)
    if (!field(row).empty() && std::find(items.begin(), items.end(), field(row)) == items.end())
      items.push_back(field(row));
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += i + 1 == items.size() ? lastSeparator : ", ";
    out += items[i];
  }
  return out;
}

}  // namespace

std::span<const FileKindRow> FileKinds() { return kKinds; }

const FileKindRow& RowOf(FileKind kind) {
  return *std::find_if(std::begin(kKinds), std::end(kKinds), [kind](const FileKindRow& r) { return r.kind == kind; });
}

std::optional<FileKind> KindFromFormatName(std::string_view name) {
  for (const FileKindRow& row : kKinds)
    if (name == row.name) return row.kind;
  return std::nullopt;
}

std::optional<FileKind> KindFromExtension(const std::string& path) {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
  std::string ext = path.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const FileKindRow& row : kKinds)
    for (std::string_view e : row.extensions)
      if (!e.empty() && ext == e) return row.kind;
  return std::nullopt;
}

const FileKindRow& ReaderFor(const std::string& path) {
  RefuseFolder(path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw SystemError("cannot open");
  std::uint8_t head[8] = {};
  const ssize_t n = ::read(fd, head, sizeof head);
  ::close(fd);
  const std::span<const std::uint8_t> read(head, n > 0 ? static_cast<std::size_t>(n) : 0);
  for (const FileKindRow& row : kKinds)
    if (row.sniff != nullptr && row.sniff(read)) return row;
  return RowOf(FileKind::Cals1);  // the codec's reader takes each of its formats
}

std::string HostFormatTitle(std::int32_t hostFormat) {
  for (const FileKindRow& row : kKinds)
    if (row.hostFormat != 0 && row.hostFormat == hostFormat) return std::string(row.title);
  return "format " + std::to_string(hostFormat);
}

std::string FormatNameList() {
  return Listed([](const FileKindRow& r) { return r.name; }, ", ");
}

std::string MultiPageKindList() {
  std::string out;
  for (const FileKindRow& row : kKinds)
    if (row.multiPage) out += (out.empty() ? "" : " or ") + std::string(row.name);
  return out;
}

std::string ReadableFamilies() {
  return Listed([](const FileKindRow& r) { return r.family; }, " or ");
}

std::string KindLines() {
  std::string out;
  for (const FileKindRow& row : kKinds) {
    std::string line = "  " + std::string(row.name);
    line.resize(12, ' ');
    line += row.title;
    line += " (";
    for (std::string_view e : row.extensions)
      if (!e.empty()) line += std::string(line.back() == '(' ? "" : " ") + std::string(e);
    out += line + ")\n";
  }
  return out;
}

}  // namespace cals_tool
