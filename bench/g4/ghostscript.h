// Ghostscript's CCITTFaxDecode/CCITTFaxEncode filters, run by a PostScript
// program (fax_filters.ps) in one gs process per page and timed by that
// process's CPU clock.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "faxcoder/g4/testing/pbm.h"

namespace g4bench {

struct GhostscriptTimes {
  double decode;  // seconds per page, the copy-only loop subtracted (medians over the rounds)
  double encode;
};

// One gs process for a page, kept for the whole run, so that its rounds can
// be timed among those of the other coders, on the same CPU.
class GhostscriptPage {
 public:
  // Starts `gs` on the page and its T.6 data. Throws std::runtime_error when
  // gs fails, or when its decoded pixels are not the page or its coded data
  // does not decode (with our decoder) to the page.
  GhostscriptPage(const std::string& program, const g4::testing::Image& page, const std::vector<std::uint8_t>& coded);
  ~GhostscriptPage();  // ends gs
  GhostscriptPage(const GhostscriptPage&) = delete;
  GhostscriptPage& operator=(const GhostscriptPage&) = delete;

  // Times one decode and one encode round with gs moved to `cpu`.
  void Round(int cpu);

  // Ends gs; the medians of the rounds. Throws when gs failed.
  GhostscriptTimes Times();

 private:
  class Timing;
  struct Process;

  std::unique_ptr<Process> p_;
  std::vector<double> decode_, encode_;
};

}  // namespace g4bench
