// Formatting and appending the report lines.
// SPDX-License-Identifier: MIT
#include "tools/batch_report.h"

#include "tools/json_text.h"

namespace cals_tool {

// Runs before any item is sought or converted, so a path that cannot be opened ends the batch with
// nothing written.
BatchReport::BatchReport(const std::string& path) : lines_(path) {}

void BatchReport::Add(const BatchItem& item, const ItemOutcome& outcome) {
  // Calls `field` only when a result exists, so failed and skipped items give null rather than a
  // made-up 0.
  auto number = [&](auto field) { return outcome.result ? std::to_string(field(*outcome.result)) : "null"; };
  // A failed item still names the output it was meant for; only an empty path or an unwritten skip
  // gives null.
  const bool noOutput = item.output.empty() || outcome.outputUnwritten;
  // Starts with a comma because each line's own "input" goes in front of this shared tail.
  std::string rest = ", \"output\": " + (noOutput ? std::string("null") : JsonString(item.output)) +
                     ", \"status\": " + JsonString(outcome.status) + ", \"message\": " + JsonString(outcome.message) +
                     ", \"format\": " + (outcome.result ? JsonString(outcome.result->format) : "null") +
                     ", \"width\": " + number([](const ConversionResult& r) { return r.width; }) +
                     ", \"height\": " + number([](const ConversionResult& r) { return r.height; }) +
                     ", \"dpi\": " + (outcome.result && outcome.result->dpi > 0  // 0: the source states none
                                            ? std::to_string(outcome.result->dpi)
                                            : std::string("null")) +
                     ", \"viewPerspective\": " + number([](const ConversionResult& r) { return r.viewPerspective; }) +
                     ", \"pages\": " + number([](const ConversionResult& r) { return r.pages; }) +
                     ", \"bytesIn\": " + std::to_string(outcome.bytesIn) +
                     ", \"bytesOut\": " + std::to_string(outcome.bytesOut);
  char ms[32];
  // One decimal: 12.34 becomes 12.3.
  std::snprintf(ms, sizeof ms, "%.1f", outcome.milliseconds);
  rest += std::string(", \"milliseconds\": ") + ms + "}\n";
  std::string lines;
  // Inputs of 100 and 200 bytes give two lines, each with the item's sum, "bytesIn": 300.
  for (const std::string& input : item.inputs) lines += "{\"input\": " + JsonString(input) + rest;
  // All lines of an item go over in a single call, not one call per input.
  lines_.Add(lines);
}

void BatchReport::Close() { lines_.Close(); }

}  // namespace cals_tool
