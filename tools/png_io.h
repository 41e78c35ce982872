// PNG reading (any colour type, through libspng) and 1-bit grayscale PNG writing (deflated band-parallel by libdeflate).
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tools/gray_image.h"

namespace cals_tool {

struct PngHeader {
  std::int64_t width = 0, height = 0;
  bool interlaced = false;
  bool oneBitRows = false;  // 1-bit gray, not interlaced: rows go straight into the bitmap
  std::string kind;         // "8-bit RGB PNG", for messages
  std::uint64_t fileBytes = 0;
};

// The signature and IHDR alone.
PngHeader ReadPngHeader(const std::string& path);

// 1-bit gray rows go straight into the bitmap: from the file read whole and
// inflated at once into it when the file and the bitmap's work room fit
// kWholeRowsLimit (png_whole_rows.h), else
// read as decoding goes. Every other kind is read as decoding goes, reduced
// to gray (alpha composed over white) and made 1-bit by `threshold` row by
// row (GrayToBits), except that an interlaced one is first decoded whole
// into a 32-bit bitmap.
DecodedImage DecodePng(const std::string& path, std::optional<int> threshold);

// pHYs's pixels per metre for `dpi` (> 0): dpi / 0.0254 = dpi * 5000 / 127,
// to the nearest (127 is odd: no halves). In integers, so that the output
// module needs no libm.
constexpr std::uint32_t PixelsPerMetre(std::int32_t dpi) {
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(dpi) * 5000 + 63) / 127);
}

// pHYs states pixels per metre up to 2^31 - 1: this many dots per inch.
inline constexpr std::int32_t kPngLargestDpi = 54546084;
static_assert(PixelsPerMetre(kPngLargestDpi) <= 2147483647u && PixelsPerMetre(kPngLargestDpi + 1) > 2147483647u);

// A 1-bit grayscale PNG with pHYs when the bitmap has a resolution PNG can
// state (up to kPngLargestDpi), each scanline filtered None or Up
// (FillScanline), deflated by DeflateScanlines on `threads` threads (0: one
// per core) and written band by band to `fd` as they come: one IDAT chunk
// per band.
void WritePng(int fd, const BitmapHandle& bitmap, const std::string& path, unsigned threads);

}  // namespace cals_tool
