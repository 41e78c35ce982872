// Ghostscript's CCITTFaxDecode/CCITTFaxEncode filters timed by a PostScript
// program (fax_filters.ps) in one gs run per page.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "faxcoder/g4/testing/pbm.h"

namespace g4bench {

struct GhostscriptTimes {
  double decode;  // seconds per page, the copy-only loop subtracted (medians over the rounds)
  double encode;
};

// Runs `gs` on the page and its T.6 data. Throws std::runtime_error when gs
// fails, or when its decoded pixels are not the page or its coded data does
// not decode (with our decoder) to the page.
GhostscriptTimes TimeGhostscript(const std::string& program, const g4::testing::Image& page,
                                 const std::vector<std::uint8_t>& coded);

}  // namespace g4bench
