// Gray to 1-bit: the bilevel test and the threshold.
#include "tools/gray_image.h"

#include "tools/image_limits.h"
#include "tools/tool_error.h"

namespace cals_tool {

std::optional<BitmapHandle> BitmapFromGray(const GrayImage& gray, std::optional<int> threshold) {
  BitmapHandle b = AllocateBitmap(gray.width, gray.height);
  const std::uint8_t* p = gray.pixels.data();
  for (std::int32_t y = 0; y < gray.height; ++y) {
    std::uint8_t* row = b.Row(y);
    for (std::int32_t x = 0; x < gray.width; ++x, ++p) {
      bool black;
      if (threshold) {
        black = *p < *threshold;
      } else if (*p == 0 || *p == 255) {
        black = *p == 0;
      } else {
        return std::nullopt;
      }
      if (black) row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
    }
  }
  return b;
}

void SettleGray(DecodedImage& decoded, GrayImage gray) {
  if (auto b = BitmapFromGray(gray, std::nullopt)) {
    decoded.bitmap = std::move(*b);
  } else {
    decoded.gray = std::move(gray);
  }
}

BitmapHandle TakeBilevel(DecodedImage& decoded, std::optional<int> threshold) {
  BitmapHandle out;
  if (decoded.gray) {
    if (!threshold)
      throw ToolError("not a bilevel image (" + decoded.kind + "); use --threshold N to binarise it");
    out = std::move(*BitmapFromGray(*decoded.gray, threshold));
  } else {
    out = std::move(decoded.bitmap);
  }
  out.XResolution = out.YResolution = decoded.dpi;
  out.ViewPerspective = 1;
  return out;
}

}  // namespace cals_tool
