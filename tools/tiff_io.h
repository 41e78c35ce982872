// TIFF reading (bilevel strips exactly, anything else through libtiff's RGBA reader) and Group 4 TIFF writing.
#pragma once

#include <string>

#include "tools/gray_image.h"

namespace cals_tool {

// The first image of the file, turned upright by its Orientation tag.
// Colour or gray images with Orientation 5 to 8 are refused (the RGBA
// reader does not transpose).
DecodedImage DecodeTiff(const std::string& path);

// A single-strip Group 4 TIFF, min-is-white, with the given Orientation tag
// (1 to 8) and the bitmap's resolution in dots per inch.
void WriteTiffG4(int fd, const BitmapHandle& bitmap, int orientation, const std::string& path);

}  // namespace cals_tool
