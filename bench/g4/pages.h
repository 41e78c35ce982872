// The pages g4-bench times: PBM files named on the command line, or the
// bundled samples and pages made from them.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "faxcoder/g4/testing/pbm.h"

namespace g4bench {

struct Page {
  std::string name;
  g4::testing::Image image;
};

// Each argument is a PBM file (gzip'd or not) or a folder whose *.pbm and
// *.pbm.gz files are taken in name order. Throws std::runtime_error.
std::vector<Page> PagesFromArguments(const std::vector<std::string>& arguments);

// The sample pages in `samplesDir` (text200, text300, drawing400) and three
// made from them or from nothing, the same on every run: the drawing at
// half size (6800 x 4400), a random-noise page and an odd-width text page.
std::vector<Page> BundledPages(const std::string& samplesDir);

}  // namespace g4bench
