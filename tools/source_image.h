// What a conversion reads: the options that shape it and the image as read, rows in stored order.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/bitmap.h"

namespace cals_tool {

struct ConvertOptions {
  std::optional<int> dpi;        // resolution to write instead of the source's
  bool raw = false;              // keep stored lines for PBM, PNG, TIFF
  bool upright = false;          // turn CALS output to ViewPerspective 1
  std::optional<int> threshold;  // binarise non-bilevel input: black below N
};

// An image as read: rows in stored order and the ViewPerspective they are
// stored in (1 for PBM, PNG and TIFF, which are turned upright on reading).
struct SourceImage {
  Orbimatix::Kernel::BitmapHandle bitmap;
  int viewPerspective = 1;
  std::vector<std::string> notes;  // "note: ..." lines on how the file was read
};

}  // namespace cals_tool
