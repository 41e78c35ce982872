// TIFF reading (bilevel strips exactly, anything else through libtiff's RGBA reader) and Group 4 TIFF writing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tools/gray_image.h"

namespace cals_tool {

struct TiffHeader {
  std::int64_t width = 0, height = 0;
  int orientation = 1;      // the Orientation tag, 1 to 8
  bool bilevel = false;     // 1-bit, one sample, min-is-white or min-is-black, in strips: read as it is
  bool minIsBlack = false;
  std::string kind;         // "8-bit 3-sample TIFF", for messages
};

// The first image's tags alone; no image data is read.
TiffHeader ReadTiffHeader(const std::string& path);

// The first image of the file, turned upright by its Orientation tag, with
// both resolutions. Colour or gray images go through libtiff's RGBA reader
// into a 32-bit bitmap (within the pixel budget) and are made 1-bit by
// `threshold` (GrayToBits); with Orientation 5 to 8 they are refused (the
// RGBA reader does not transpose).
DecodedImage DecodeTiff(const std::string& path, std::optional<int> threshold);

// A single-strip Group 4 TIFF, min-is-white, with the given Orientation tag
// (1 to 8) and the bitmap's resolution in dots per inch.
void WriteTiffG4(int fd, const BitmapHandle& bitmap, int orientation, const std::string& path);

}  // namespace cals_tool
