// Formatting and appending the report lines.
#include "tools/batch_report.h"

#include "tools/json_text.h"
#include "tools/tool_error.h"

namespace cals_tool {

BatchReport::BatchReport(const std::string& path) : path_(path) {
  file_ = std::fopen(path.c_str(), "we");
  if (file_ == nullptr) throw SystemError("cannot write the report " + path);
}

BatchReport::~BatchReport() {
  if (file_ != nullptr) std::fclose(file_);
}

void BatchReport::Add(const BatchItem& item, const ItemOutcome& outcome) {
  auto number = [&](auto field) { return outcome.result ? std::to_string(field(*outcome.result)) : "null"; };
  std::string rest = ", \"output\": " + (item.output.empty() ? std::string("null") : JsonString(item.output)) +
                     ", \"status\": " + JsonString(outcome.status) + ", \"message\": " + JsonString(outcome.message) +
                     ", \"format\": " + (outcome.result ? JsonString(outcome.result->format) : "null") +
                     ", \"width\": " + number([](const ConversionResult& r) { return r.width; }) +
                     ", \"height\": " + number([](const ConversionResult& r) { return r.height; }) +
                     ", \"dpi\": " + number([](const ConversionResult& r) { return r.dpi; }) +
                     ", \"viewPerspective\": " + number([](const ConversionResult& r) { return r.viewPerspective; }) +
                     ", \"pages\": " + number([](const ConversionResult& r) { return r.pages; }) +
                     ", \"bytesIn\": " + std::to_string(outcome.bytesIn) +
                     ", \"bytesOut\": " + std::to_string(outcome.bytesOut);
  char ms[32];
  std::snprintf(ms, sizeof ms, "%.1f", outcome.milliseconds);
  rest += std::string(", \"milliseconds\": ") + ms + "}\n";
  std::lock_guard lock(mutex_);
  for (const std::string& input : item.inputs) {
    const std::string line = "{\"input\": " + JsonString(input) + rest;
    if (std::fputs(line.c_str(), file_) < 0) failed_ = true;
  }
  if (std::fflush(file_) != 0) failed_ = true;
}

void BatchReport::Close() {
  std::lock_guard lock(mutex_);
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (failed_ || !closed) throw ToolError("cannot write the report " + path_);
}

}  // namespace cals_tool
