// The one wording of where and how a page's G4 data failed, shared by convert, --salvage and check.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

namespace cals_tool {

// For a load that failed with host `status` after `faultLine` whole lines of
// a `height`-line page:
//   data that stops:   "G4 data ends before the last line, at line N of H"
//   a code fault:      "G4 data invalid at line N of H: <what the code did>"
//   any other status:  "<the host's text> at line N of H"
std::string G4LineFault(std::int32_t status, std::int32_t faultLine, std::int32_t height);

}  // namespace cals_tool
