// The file formats the tool reads and writes: names, extensions, host format ids, and detection by content.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cals_tool {

enum class FileKind { Cals1, Cals2, G4Tiled, Pbm, Png, Tiff };

// --format names: cals1, cals2, g4tiled, pbm, png, tiff.
std::optional<FileKind> KindFromFormatName(const std::string& name);
// By the output's extension, case-insensitive: .cal .cals .ct1, .ct2, .g4t,
// .pbm, .png, .tif .tiff.
std::optional<FileKind> KindFromExtension(const std::string& path);

const char* FormatNameOf(FileKind kind);       // "cals1"
const char* DefaultExtensionOf(FileKind kind); // ".cal"
// The host format id for the codec's formats, 0 for the others.
std::int32_t HostFormatOf(FileKind kind);
// "CALS Type 1" for host format 50, and so on; "format N" otherwise.
std::string HostFormatTitle(std::int32_t hostFormat);

// What the first bytes of a file show: a PNG, TIFF or PNM (gzip'd or
// not), or nothing, in which case the codec's identify decides.
enum class Magic { None, Png, Tiff, Pnm, Gzip };
Magic SniffMagic(const std::string& path);

}  // namespace cals_tool
