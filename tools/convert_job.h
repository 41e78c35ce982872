// One conversion: read the pages of the inputs, lay each out for the target, write the target atomically.
#pragma once

#include <string>
#include <vector>

#include "tools/codec_module.h"
#include "tools/file_kind.h"
#include "tools/source_image.h"

namespace cals_tool {

// Converts every page of `inputs`, in order (or page options.page of each),
// into `output` in `kind`. A kind that holds one image takes exactly one
// page: more is refused before anything is written, with the page count and
// the options that help. Throws ToolError on any failure; the output then
// does not exist (or is untouched, if it existed). With several inputs, a
// failure names the input it comes from. Returns the notes ("note: ...",
// after the input's name when there are several) on what was repaired,
// assumed or could not be written as given.
std::vector<std::string> ConvertFiles(const CodecModule& codec, const std::vector<std::string>& inputs,
                                      const std::string& output, FileKind kind, const ConvertOptions& options);

// The resolution written to the codec's formats for a source that states none.
inline constexpr int kAssumedDpi = 200;

}  // namespace cals_tool
