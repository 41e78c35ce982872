// `cals check`: each file decoded whole and judged ok, warnings or damaged, with the reasons, as text or JSON.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/codec_module.h"

namespace cals_tool {

struct CheckResult {
  // Skipped: found by a folder walk and no CALS or G4 raster file (of no
  // kind the tool reads, as `convert -r` passes over it, or an image of
  // another kind); it does not fail the check.
  enum class Verdict { Ok, Warnings, Damaged, Skipped };
  std::string file;
  Verdict verdict = Verdict::Ok;
  std::vector<std::string> reasons;
  // What is in form but worth knowing (Type 2 null tiles); no verdict of its own.
  std::vector<std::string> notes;
  // The codec's identify, when it knew the file: its format and the size its
  // header states.
  std::optional<std::string> format;
  std::int32_t width = 0, height = 0;
};

// Identifies `path` through the codec (with the repaired header view where
// the reader needed one), looks at the text header's records, decodes every
// line, and for CALS Type 1 looks past the end of the image. Warnings:
// header records out of the standard's form (keys the reader only tolerates,
// carriage returns or capitals, densities outside the six, orientation pairs
// outside the eight, missing records), data after the end of the image.
// Damaged: no file of these formats, a size that is no size, G4 data that
// ends early or is invalid (with the line, or for tiled files the status).
// With `skipUnreadable` (a file a walk found), a file of no kind the tool
// reads, and a PBM, PNG or TIFF file, which convert reads by its own
// readers, are Skipped instead of Damaged.
CheckResult CheckFile(const CodecModule& codec, const std::string& path, bool skipUnreadable);

struct CheckOperand {
  std::string path;
  bool foundByWalk = false;  // below a folder operand, not named on the command line
};

// The files to check: operands as given, and with `recursive` the regular
// files below each folder operand, in name order.
std::vector<CheckOperand> CheckOperands(const std::vector<std::string>& operands, bool recursive);

const char* VerdictName(CheckResult::Verdict verdict);
// "FILE: ok" or "FILE: warnings: reason; reason", each note after them as
// "note: ..." (one line).
std::string CheckText(const CheckResult& result);
// A JSON array of {"file", "verdict", "reasons", "notes"} (strings as JsonString).
std::string CheckJson(const std::vector<CheckResult>& results);
// The `check --report` line of one file: {"input", "verdict", "reasons",
// "notes", "format", "width", "height"}, the last three null for a file the
// codec did not identify. "input" as in the convert report, so that the two
// can be joined.
std::string CheckReportLine(const CheckResult& result);

}  // namespace cals_tool
