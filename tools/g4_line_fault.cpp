// Phrasing a G4 decode fault by its kind: data that stops, an invalid code, or something else.
// SPDX-License-Identifier: MIT
#include "tools/g4_line_fault.h"

#include "host/status.h"

namespace cals_tool {

std::string G4LineFault(std::int32_t status, std::int32_t faultLine, std::int32_t height) {
  namespace K = Orbimatix::Kernel;
  const std::string at = "line " + std::to_string(faultLine) + " of " + std::to_string(height);
  switch (status) {
    case K::status::kG4Truncated: return "G4 data ends before the last line, at " + at;
    case K::status::kG4InvalidCode:
    case K::status::kG4RunPastLineEnd:
    case K::status::kG4NoProgress:
    case K::status::kG4EarlyEnd: return "G4 data invalid at " + at + ": " + K::StatusMessage(status);
    default: return std::string(K::StatusMessage(status)) + " at " + at;
  }
}

}  // namespace cals_tool
