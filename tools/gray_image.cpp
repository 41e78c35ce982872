// Gray to 1-bit by rows: the bilevel test and the threshold.
// SPDX-License-Identifier: MIT
#include "tools/gray_image.h"

#include "tools/tool_error.h"

namespace cals_tool {

void GrayToBits::Row(const std::uint8_t* gray, std::int64_t width, std::uint8_t* bits) const {
  for (std::int64_t x = 0; x < width; ++x) {
    const std::uint8_t v = gray[x];
    bool black;
    if (threshold_) {
      black = v < *threshold_;
    } else if (v == 0 || v == 255) {
      black = v == 0;
    } else {
      throw ToolError("not a bilevel image (" + kind_ + "); use --threshold N to binarise it");
    }
    if (black) bits[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
  }
}

}  // namespace cals_tool
