// Format tables and magic-byte sniffing.
#include "tools/file_kind.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "tools/tool_error.h"

namespace cals_tool {
namespace {
struct Entry {
  FileKind kind;
  const char* name;
  const char* extension;
  std::int32_t hostFormat;
};
constexpr Entry kKinds[] = {
    {FileKind::Cals1, "cals1", ".cal", 50},  {FileKind::Cals2, "cals2", ".ct2", 130},
    {FileKind::G4Tiled, "g4tiled", ".g4t", 129}, {FileKind::Pbm, "pbm", ".pbm", 0},
    {FileKind::Png, "png", ".png", 0},       {FileKind::Tiff, "tiff", ".tif", 0},
};
const Entry& EntryOf(FileKind k) {
  return *std::find_if(std::begin(kKinds), std::end(kKinds), [k](const Entry& e) { return e.kind == k; });
}
}  // namespace

std::optional<FileKind> KindFromFormatName(const std::string& name) {
  for (const Entry& e : kKinds)
    if (name == e.name) return e.kind;
  return std::nullopt;
}

std::optional<FileKind> KindFromExtension(const std::string& path) {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
  std::string ext = path.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  struct Alias {
    const char* ext;
    FileKind kind;
  };
  static constexpr Alias kAliases[] = {{".cal", FileKind::Cals1},  {".cals", FileKind::Cals1},
                                       {".ct1", FileKind::Cals1},  {".ct2", FileKind::Cals2},
                                       {".g4t", FileKind::G4Tiled}, {".pbm", FileKind::Pbm},
                                       {".png", FileKind::Png},    {".tif", FileKind::Tiff},
                                       {".tiff", FileKind::Tiff}};
  for (const Alias& a : kAliases)
    if (ext == a.ext) return a.kind;
  return std::nullopt;
}

const char* FormatNameOf(FileKind k) { return EntryOf(k).name; }
const char* DefaultExtensionOf(FileKind k) { return EntryOf(k).extension; }
std::int32_t HostFormatOf(FileKind k) { return EntryOf(k).hostFormat; }

std::string HostFormatTitle(std::int32_t f) {
  switch (f) {
    case 50: return "CALS Type 1";
    case 130: return "CALS Type 2, tiled";
    case 129: return "binary-header G4 raster, tiled";
    default: return "format " + std::to_string(f);
  }
}

Magic SniffMagic(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw SystemError("cannot open");
  unsigned char b[8] = {};
  const ssize_t n = ::read(fd, b, sizeof b);
  ::close(fd);
  if (n >= 8 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0) return Magic::Png;
  if (n >= 4 && (std::memcmp(b, "II*\0", 4) == 0 || std::memcmp(b, "MM\0*", 4) == 0)) return Magic::Tiff;
  if (n >= 2 && b[0] == 0x1F && b[1] == 0x8B) return Magic::Gzip;
  // "P4", "P1", ... followed by white space; a CALS header starts with a key.
  if (n >= 3 && b[0] == 'P' && b[1] != 0 && std::strchr("1456", b[1]) != nullptr && std::isspace(b[2])) return Magic::Pnm;
  return Magic::None;
}

}  // namespace cals_tool
