// Turning a 1-bit bitmap upright: the geometry of ViewPerspective and TIFF Orientation, flips and transposes.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "host/bitmap.h"

namespace cals_tool {

using Orbimatix::Kernel::BitmapHandle;

// ViewPerspective v stores the image as TIFF Orientation TiffFromView(v):
// equal for 1, 2, 3, 4, 6, 8; 5 and 7 trade places (the host's 5, rorient
// 090,090, starts at the right-hand column read from the bottom up, which
// TIFF calls 7). The map is its own inverse. 0 for a value outside 1 to 8.
int TiffFromView(int viewPerspective);

// The CALS rorient pair the codec writes for a ViewPerspective ("000,270").
std::string RorientOf(int viewPerspective);
// What the stored rows of a ViewPerspective are, in words.
std::string DescribeView(int viewPerspective);

// Clears the bits past Width in every row, so that whole-byte operations
// and writers may ignore them.
void ClearRowPadding(BitmapHandle& bitmap);

void MirrorHorizontally(BitmapHandle& bitmap);
void MirrorVertically(BitmapHandle& bitmap);
// Pixel (x, y) of the source becomes (y, x); works in 8 x 8 blocks and
// skips white ones. The result keeps the resolutions (swapped) and has
// ViewPerspective 1.
BitmapHandle Transposed(const BitmapHandle& bitmap);

// The image as seen upright, from rows stored as TIFF Orientation `tiff`
// (1 to 8). Takes the bitmap; gives a bitmap with ViewPerspective 1.
BitmapHandle UprightFromTiff(BitmapHandle bitmap, int tiff);
// The same for a ViewPerspective.
BitmapHandle UprightFromView(BitmapHandle bitmap, int viewPerspective);

}  // namespace cals_tool
