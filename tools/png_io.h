// PNG reading (any colour type, through libspng) and 1-bit grayscale PNG writing (band-parallel zlib).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/gray_image.h"

namespace cals_tool {

// 1-bit gray PNGs become bitmaps directly; every other kind is reduced to
// gray (alpha composed over white) and settled by SettleGray.
DecodedImage DecodePng(const std::vector<std::uint8_t>& bytes);

// A 1-bit grayscale PNG with pHYs when the bitmap has a resolution, its
// scanlines unfiltered (filter type None measured smallest with zlib on
// bilevel pages), deflated by DeflateScanlines on all cores and written
// band by band to `fd` as they come: one IDAT chunk per band.
void WritePng(int fd, const BitmapHandle& bitmap, const std::string& path);

}  // namespace cals_tool
