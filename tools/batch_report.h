// The batch report: one JSON line per input, appended as each item ends, so an interrupted batch keeps what it did.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tools/convert_job.h"
#include "tools/output_plan.h"
#include "tools/report_lines.h"

namespace cals_tool {

// What became of one item.
struct ItemOutcome {
  std::string status;   // "converted", "failed", "skipped"
  std::string message;  // the failure, the skip's reason, or the notes joined by "; "
  std::optional<ConversionResult> result;  // for converted items
  // Skipped as no image: the output path was never written ("output": null).
  // A file skipped as its output exists keeps the path of that output.
  bool outputUnwritten = false;
  std::uintmax_t bytesIn = 0, bytesOut = 0;
  double milliseconds = 0;
};

// Writes to FILE (created or replaced), line by line:
// {"input", "output", "status", "message", "format", "width", "height", "dpi",
//  "viewPerspective", "pages", "bytesIn", "bytesOut", "milliseconds"}; the
// fields from the source are null when the item was not converted, "output"
// when it was skipped as no image, "dpi"
// also when the source states no resolution. A
// document of several inputs gives one line for each, alike but for "input".
// Thread-safe.
class BatchReport {
 public:
  explicit BatchReport(const std::string& path);  // throws SystemError
  void Add(const BatchItem& item, const ItemOutcome& outcome);
  // Flushes and closes; throws when the report could not be written whole.
  void Close();

 private:
  ReportLines lines_;
};

}  // namespace cals_tool
