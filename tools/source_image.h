// What a conversion reads: the options that shape it and the image as read, rows in stored order.
#pragma once

#include <optional>

#include "host/bitmap.h"

namespace cals_tool {

struct ConvertOptions {
  std::optional<int> dpi;        // resolution to write instead of the source's
  bool raw = false;              // keep stored lines for PBM, PNG, TIFF
  std::optional<int> threshold;  // binarise non-bilevel input: black below N
};

// An image as read: rows in stored order and the ViewPerspective they are
// stored in (1 for PBM, PNG and TIFF, which are turned upright on reading).
struct SourceImage {
  Orbimatix::Kernel::BitmapHandle bitmap;
  int viewPerspective = 1;
};

}  // namespace cals_tool
