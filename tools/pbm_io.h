// PBM (and gray PGM/PPM) reading, P4 writing.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/gray_image.h"

namespace cals_tool {

// Reads P4, P1 (bitmaps), P5 and P6 with maxval up to 255 (gray; colour is
// reduced to luminance). Throws on a malformed or truncated file.
DecodedImage DecodePnm(const std::vector<std::uint8_t>& bytes);

// Writes the bitmap as binary PBM (P4) to the open descriptor.
void WritePbm(int fd, const BitmapHandle& bitmap, const std::string& path);

}  // namespace cals_tool
