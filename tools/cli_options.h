// The command line of `cals`: subcommand, options and operands, checked before anything runs.
// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/convert_job.h"
#include "tools/file_kind.h"

namespace cals_tool {

// The largest -j N: parallel conversions, each with one temporary at a time.
inline constexpr unsigned kMostJobs = 1024;

struct CommandLine {
  enum class Command { Help, Version, Info, Convert, Check } command = Command::Help;
  bool json = false;                 // info --json, check --json
  std::optional<FileKind> format;    // convert --format
  ConvertOptions convert;
  std::optional<std::string> outputDir;  // convert -o DIR (batch)
  unsigned jobs = 0;                 // -j N; 0 = all cores
  bool recursive = false;            // -r: walk folder operands (batch, check)
  bool skipExisting = false;         // --skip-existing (batch)
  std::optional<std::string> report;  // --report FILE
  std::vector<std::string> operands;
};

struct UsageError {
  std::string message;
};

// Throws UsageError for anything malformed (exit status 2).
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The usage text, its lists made from the file-kind table.
const std::string& UsageText();

}  // namespace cals_tool
