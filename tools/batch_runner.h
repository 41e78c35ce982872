// Running conversions across files in parallel, with a progress bar and a summary.
// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/convert_job.h"
#include "tools/batch_feed.h"
#include "tools/output_plan.h"

namespace cals_tool {

struct BatchSettings {
  FileKind kind = FileKind::Png;
  ConvertOptions options;
  unsigned jobs = 1;
  bool progress = false;  // draw a progress bar on stderr
  bool summary = true;    // print the summary line at the end
  bool makeFolders = false;     // create each output's folder (batches keep the inputs' folders)
  bool skipUnreadable = false;  // a file of no kind the tool reads is skipped, not failed (-r)
  std::optional<std::string> report;  // --report FILE
};

// Files that failed, and files written from a damaged source (--salvage).
struct BatchTotals {
  std::size_t failed = 0;
  std::size_t salvaged = 0;
};

// Converts every item `feed` pushes (FeedBatch) while it is still finding
// more; a refused or failing one is reported on stderr as "FILE: message
// (status N)" and the rest go on; skipped ones are not failures; a salvaged
// one is reported as "FILE: salvaged: ..." and counted apart. Workers that
// cannot be started are done without. Writes the report when asked.
BatchTotals RunBatch(const CodecModule& codec, const std::function<void(BatchQueue&)>& feed,
                     const BatchSettings& settings);
// The same for items known up front, planned together (PlanOutputs).
BatchTotals RunBatch(const CodecModule& codec, const std::vector<BatchItem>& items, const BatchSettings& settings);

}  // namespace cals_tool
