// What a conversion reads: the options that shape it and the image as read, rows in stored order.
#pragma once

#include <cstdint>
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

// What a source states before any pixel is decoded: enough to refuse it for
// a target, and to reserve the pixel memory its reading takes.
struct SourceShape {
  std::int64_t width = 0, height = 0;  // of the lines as the reader delivers them
  int viewPerspective = 1;             // of those lines
  std::uint64_t readingBytes = 0;      // pixel memory the reader holds at its peak, the delivered bitmap included
};

}  // namespace cals_tool
