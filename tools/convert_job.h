// One conversion: read any supported input, orient it for the target, write the target atomically.
#pragma once

#include <string>

#include "tools/codec_module.h"
#include "tools/file_kind.h"
#include "tools/source_image.h"

namespace cals_tool {

// The source read by the reader its first bytes call for (ReaderFor).
SourceImage ReadSource(const CodecModule& codec, const std::string& path, const ConvertOptions& options);

// Converts `input` to `output` in `kind`. Throws ToolError on any failure;
// the output then does not exist (or is untouched, if it existed).
void ConvertFile(const CodecModule& codec, const std::string& input, const std::string& output, FileKind kind,
                 const ConvertOptions& options);

}  // namespace cals_tool
