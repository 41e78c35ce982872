// A report file of JSON lines, each flushed as it is added, so that an interrupted run keeps what it did.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace cals_tool {

// Thread-safe; write failures are remembered and reported by Close.
class ReportLines {
 public:
  explicit ReportLines(const std::string& path);  // throws SystemError
  ~ReportLines();
  ReportLines(const ReportLines&) = delete;
  ReportLines& operator=(const ReportLines&) = delete;
  // Appends `lines` (each ending in a newline) as one piece and flushes.
  void Add(const std::string& lines);
  // Flushes and closes; throws ToolError when the report could not be written whole.
  void Close();

 private:
  std::mutex mutex_;
  std::FILE* file_ = nullptr;
  std::string path_;
  bool failed_ = false;
};

}  // namespace cals_tool
