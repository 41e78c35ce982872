// PBM (and gray PGM/PPM) reading, gzip'd or not, as a stream; P4 writing.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tools/gray_image.h"

namespace cals_tool {

struct PnmHeader {
  char variant = 0;  // '1', '4', '5' or '6'
  std::int64_t width = 0, height = 0;
  int maxval = 1;
};

// The header alone (gzip'd or not): nothing past it is read or inflated.
PnmHeader ReadPnmHeader(const std::string& path);

// Reads P4, P1 (bitmaps), P5 and P6 with maxval up to 255 (gray; colour is
// reduced to luminance, then made 1-bit by `threshold`, see GrayToBits).
// The file is read, and a gzip'd one inflated, only as far as the header's
// raster reaches: what follows is never looked at. Throws on a malformed or
// truncated file.
DecodedImage DecodePnm(const std::string& path, std::optional<int> threshold);

// Writes the bitmap as binary PBM (P4) to the open descriptor.
void WritePbm(int fd, const BitmapHandle& bitmap, const std::string& path);

}  // namespace cals_tool
