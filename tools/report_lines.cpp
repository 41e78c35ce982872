// Opening, appending to and closing a JSON-lines report file.
// SPDX-License-Identifier: MIT
#include "tools/report_lines.h"

#include "tools/tool_error.h"

namespace cals_tool {

ReportLines::ReportLines(const std::string& path) : path_(path) {
  // An existing report is emptied; "e" keeps the descriptor from being inherited by programs the
  // process executes.
  file_ = std::fopen(path.c_str(), "we");
  if (file_ == nullptr) throw SystemError("cannot write the report " + path);
}

ReportLines::~ReportLines() {
  if (file_ != nullptr) std::fclose(file_);
}

void ReportLines::Add(const std::string& lines) {
  std::lock_guard lock(mutex_);
  if (std::fputs(lines.c_str(), file_) < 0) failed_ = true;
  if (std::fflush(file_) != 0) failed_ = true;
}

void ReportLines::Close() {
  std::lock_guard lock(mutex_);
  const bool closed = std::fclose(file_) == 0;
  // Cleared before the throw below, since fclose ends the stream even when it fails and the
  // destructor would close it again. No Add may follow.
  file_ = nullptr;
  if (failed_ || !closed) throw ToolError("cannot write the report " + path_);
}

}  // namespace cals_tool
