// Running conversions across files in parallel, with a progress bar and a summary.
#pragma once

#include <string>
#include <vector>

#include "tools/convert_job.h"
#include "tools/output_plan.h"

namespace cals_tool {

struct BatchSettings {
  FileKind kind = FileKind::Png;
  ConvertOptions options;
  unsigned jobs = 1;
  bool progress = false;  // draw a progress bar on stderr
  bool summary = true;    // print the summary line at the end
};

// Converts every item that PlanOutputs lets run; a refused or failing one
// is reported on stderr as "FILE: message (status N)" and the rest go on.
// Workers that cannot be started are done without. Returns the failure count.
std::size_t RunBatch(const CodecModule& codec, const std::vector<BatchItem>& items, const BatchSettings& settings);

// DIR/<input's name without its extension (and a .gz)><extension of kind>.
std::string BatchOutputPath(const std::string& dir, const std::string& input, FileKind kind);

}  // namespace cals_tool
