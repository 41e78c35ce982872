// The size check and the checked allocation shared by every reader and transform.
// SPDX-License-Identifier: MIT
#include "tools/image_limits.h"

#include "tools/tool_error.h"

namespace cals_tool {

void CheckLargestSide(std::int64_t width, std::int64_t height, const std::string& what) {
  if (width < 1 || height < 1 || width > kLargestSide || height > kLargestSide)
    throw ToolError(what + " image size out of range");
}

Orbimatix::Kernel::BitmapHandle AllocateBitmap(std::int32_t width, std::int32_t height, std::size_t workBytes) {
  Orbimatix::Kernel::BitmapHandle bitmap;
  const auto status = bitmap.Allocate(width, height, 1, workBytes);
  if (status != Orbimatix::Kernel::status::kSuccess) throw StatusError(status);
  return bitmap;
}

}  // namespace cals_tool
