// CheckSaveSource.
// SPDX-License-Identifier: MIT
#include "faxcoder/save_source.h"

namespace Orbimatix::Kernel::FaxCoder {

// Refuses a bitmap before coding, testing for pixels first, so one without them gives kNoPixels
// whatever its depth.
Status CheckSaveSource(const BitmapHandle& bitmap) {
  if (!bitmap.HasPixels()) return status::kNoPixels;
  if (bitmap.BitsPerPixel != 1) return status::kBadBitmapGeometry;
  return status::kSuccess;
}

}  // namespace Orbimatix::Kernel::FaxCoder
