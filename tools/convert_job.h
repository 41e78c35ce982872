// One conversion: read any supported input, orient it for the target, write the target atomically.
#pragma once

#include <optional>
#include <string>

#include "host/bitmap.h"
#include "tools/codec_module.h"
#include "tools/file_kind.h"

namespace cals_tool {

struct ConvertOptions {
  std::optional<int> dpi;        // resolution to write instead of the source's
  bool raw = false;              // keep stored lines for PBM, PNG, TIFF
  std::optional<int> threshold;  // binarise non-bilevel input: black below N
};

// An image as read: rows in stored order and the ViewPerspective they are
// stored in (1 for PBM, PNG and TIFF, which are turned upright on reading).
struct SourceImage {
  Orbimatix::Kernel::BitmapHandle bitmap;
  int viewPerspective = 1;
};

SourceImage ReadSource(const CodecModule& codec, const std::string& path, const ConvertOptions& options);

// Converts `input` to `output` in `kind`. Throws ToolError on any failure;
// the output then does not exist (or is untouched, if it existed).
void ConvertFile(const CodecModule& codec, const std::string& input, const std::string& output, FileKind kind,
                 const ConvertOptions& options);

}  // namespace cals_tool
