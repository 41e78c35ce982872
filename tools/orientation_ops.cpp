// Orientation geometry and the block-wise flips and transposes behind it.
// SPDX-License-Identifier: MIT
#include "tools/orientation_ops.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/orientation.h"
#include "tools/bit_ops.h"
#include "tools/image_limits.h"
#include "tools/tool_error.h"

namespace cals_tool {

// The table starts at view 1, hence v - 1. UprightFromView relies on the 0 to recognise an invalid
// view.
int TiffFromView(int v) {
  return v >= 1 && v <= 8 ? Orbimatix::Kernel::kTiffOrientationOfView[static_cast<std::size_t>(v - 1)] : 0;
}

// Each angle is padded to three digits, so 0 and 270 give "000,270": seven characters and a
// terminator, well within the buffer.
std::string RorientOf(int v) {
  if (v < 1 || v > 8) return "unknown";
  const Orbimatix::Kernel::RorientAngles& angles = Orbimatix::Kernel::kRorientAngles[static_cast<std::size_t>(v - 1)];
  char pair[16];
  std::snprintf(pair, sizeof pair, "%03d,%03d", angles.pelPath, angles.lineProgression);
  return pair;
}

// The empty entry at index 0 lets v index the table directly; the range check keeps it from being
// returned.
std::string DescribeView(int v) {
  static const char* const kText[] = {
      "",
      "upright: row 0 is the top row, read left to right",
      "mirrored: row 0 is the top row, read right to left",
      "rotated 180 degrees: row 0 is the bottom row, read right to left",
      "flipped: row 0 is the bottom row, read left to right",
      "row 0 is the right-hand column, read bottom to top",
      "rotated: row 0 is the right-hand column, read top to bottom",
      "transposed: row 0 is the left-hand column, read top to bottom",
      "rotated: row 0 is the left-hand column, read bottom to top"};
  return v >= 1 && v <= 8 ? kText[v] : "not a valid ViewPerspective";
}

// At width 10 a row uses 2 bytes: the mask clears the last 6 bits of the second, and memset zeroes
// the rest of the stride. The early return also protects used - 1, which would wrap around at
// width 0.
void ClearRowPadding(BitmapHandle& b) {
  if (!b.HasPixels() || b.BitsPerPixel != 1) return;
  const std::size_t used = PackedRowBytes(b.Width);
  const std::uint8_t mask = LastByteMask(b.Width);
  for (std::int32_t y = 0; y < b.Height; ++y) {
    std::uint8_t* row = b.Row(y);
    row[used - 1] &= mask;
    std::memset(row + used, 0, b.Stride() - used);
  }
}

// Each row is mirrored into a scratch row and copied back. Only the packed bytes are replaced;
// those from there to the stride stay as they were.
void MirrorHorizontally(BitmapHandle& b) {
  std::vector<std::uint8_t> tmp(PackedRowBytes(b.Width));
  for (std::int32_t y = 0; y < b.Height; ++y) {
    MirrorRow(b.Row(y), tmp.data(), b.Width);
    std::memcpy(b.Row(y), tmp.data(), tmp.size());
  }
}

// Swaps rows from the outside in, whole strides at a time. With 5 rows, 0 and 4 then 1 and 3 trade
// places, and row 2 stays; a height of 0 or 1 swaps nothing.
void MirrorVertically(BitmapHandle& b) {
  std::vector<std::uint8_t> tmp(b.Stride());
  for (std::int32_t top = 0, bottom = b.Height - 1; top < bottom; ++top, --bottom) {
    std::memcpy(tmp.data(), b.Row(top), b.Stride());
    std::memcpy(b.Row(top), b.Row(bottom), b.Stride());
    std::memcpy(b.Row(bottom), tmp.data(), b.Stride());
  }
}

// For a 20 x 10 source, pixel (17, 9) lies in block bx 2, by 1, and lands in destination row 17,
// byte 1. Skipping blank blocks relies on AllocateBitmap giving an all-zero bitmap.
BitmapHandle Transposed(const BitmapHandle& src) {
  BitmapHandle dst = AllocateBitmap(src.Height, src.Width);
  dst.XResolution = src.YResolution;
  dst.YResolution = src.XResolution;
  dst.ViewPerspective = 1;
  const std::int32_t w = src.Width, h = src.Height;
  const std::size_t srcBytes = PackedRowBytes(w);
  const std::uint8_t lastMask = LastByteMask(w);
  std::uint8_t in[8], out[8];
  // Source block (bx, by) covers source rows 8by..8by+7 and byte column bx;
  // it lands on destination rows 8bx..8bx+7 at byte column by. Source rows
  // past the height read as white, and so fill the destination's padding.
  for (std::int32_t by = 0; by * 8 < h; ++by) {
    const int rows = std::min(8, h - by * 8);
    for (std::size_t bx = 0; bx < srcBytes; ++bx) {
      std::uint8_t any = 0;
      // Stray bits past the width would never reach the destination, as cols leaves their rows
      // out, but they would stop a blank block from being skipped.
      const std::uint8_t mask = bx + 1 == srcBytes ? lastMask : 0xFF;
      for (int i = 0; i < 8; ++i) {
        in[i] = i < rows ? static_cast<std::uint8_t>(src.Row(by * 8 + i)[bx] & mask) : 0;
        any |= in[i];
      }
      if (any == 0) continue;  // the destination is white already
      Transpose8x8(in, out);
      // At width 20, block bx 2 has only 20 - 16 = 4 columns, so rows 16 to 19 are written; a full
      // 8 would run past the destination's last row.
      const int cols = std::min<std::int64_t>(8, static_cast<std::int64_t>(w) - static_cast<std::int64_t>(bx) * 8);
      for (int j = 0; j < cols; ++j) dst.Row(static_cast<std::int32_t>(bx * 8 + j))[by] = out[j];
    }
  }
  return dst;
}

// Orientation 6 is transposed, which puts stored row 0 in the left column, then mirrored
// left-right, which moves it to the right-hand column where it belongs. For 5 to 8 the result's
// width and height are swapped.
BitmapHandle UprightFromTiff(BitmapHandle b, int tiff) {
  // Each orientation as: transpose or not, then mirror left-right, then
  // top-bottom (derived from where TIFF puts row 0 and column 0).
  struct Steps {
    bool transpose, mirrorH, mirrorV;
  };
  // Indexed by the orientation itself; entry 0 is a filler that the range check keeps out of use.
  static constexpr Steps kSteps[] = {{false, false, false}, {false, false, false}, {false, true, false},
                                     {false, true, true},   {false, false, true},  {true, false, false},
                                     {true, true, false},   {true, true, true},    {true, false, true}};
  if (tiff < 1 || tiff > 8) throw ToolError("orientation " + std::to_string(tiff) + " is not 1 to 8");
  const Steps s = kSteps[tiff];
  ClearRowPadding(b);
  if (s.transpose) b = Transposed(b);
  if (s.mirrorH) MirrorHorizontally(b);
  if (s.mirrorV) MirrorVertically(b);
  b.ViewPerspective = 1;
  return b;
}

// View 5 maps to TIFF 7, so it is transposed and mirrored both ways. Checking for 0 here makes the
// error name the view's own value.
BitmapHandle UprightFromView(BitmapHandle b, int v) {
  const int tiff = TiffFromView(v);
  if (tiff == 0) throw ToolError("ViewPerspective " + std::to_string(v) + " is not 1 to 8");
  return UprightFromTiff(std::move(b), tiff);
}

}  // namespace cals_tool
