// One conversion: read the pages of the inputs, lay each out for the target, write the target atomically.
// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/codec_module.h"
#include "tools/file_kind.h"
#include "tools/pending_output.h"
#include "tools/source_image.h"

namespace cals_tool {

// Converts every page of `inputs`, in order (or page options.page of each),
// into `output` in `kind`. A kind that holds one image takes exactly one
// page: more is refused before anything is written, with the page count and
// the options that help. Throws ToolError on any failure; the output then
// does not exist (or is untouched, if it existed). With several inputs, a
// failure names the input it comes from.
struct ConversionResult {
  // Notes ("note: ...", after the input's name when there are several) on
  // what was repaired, assumed or could not be written as given.
  std::vector<std::string> notes;
  // The first page as read: its file's kind, size, horizontal resolution
  // (0 when it states none) and ViewPerspective; and the pages written.
  std::string format;
  std::int32_t width = 0, height = 0, dpi = 0;
  int viewPerspective = 0;
  std::size_t pages = 0;
  // One line per page written from a damaged source (--salvage), as the
  // reader gives it ("salvaged: lines ..."); empty when every page was whole.
  std::vector<std::string> salvaged;
};
ConversionResult ConvertFiles(const CodecModule& codec, const std::vector<std::string>& inputs,
                                      const std::string& output, FileKind kind, const ConvertOptions& options);

// ConvertFiles up to the commit: the output is written (and verified, with
// --verify) in its temporary, which the caller commits or lands in a band.
struct PreparedConversion {
  ConversionResult result;
  std::unique_ptr<PendingOutput> output;
};
// `beforeWriting`, when given, runs once every input has been read and
// before anything of the output is made (a batch's plan is complete then).
PreparedConversion PrepareConversion(const CodecModule& codec, const std::vector<std::string>& inputs,
                                     const std::string& output, FileKind kind, const ConvertOptions& options,
                                     const std::function<void()>& beforeWriting = {});

// The resolution written to the codec's formats for a source that states none.
inline constexpr int kAssumedDpi = 200;

}  // namespace cals_tool
