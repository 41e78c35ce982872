// What the PBM, PNG and TIFF readers give, and gray rows made 1-bit as they are read.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/bitmap.h"

namespace cals_tool {

using Orbimatix::Kernel::BitmapHandle;

struct DecodedImage {
  // Upright, ViewPerspective 1: bilevel sources as they are, gray or colour
  // ones binarised row by row.
  BitmapHandle bitmap;
  std::string kind;        // "8-bit RGB PNG", for messages
  std::int32_t xDpi = 0;   // 0 when the file states none
  std::int32_t yDpi = 0;
};

// Gray rows (8 bits, 0 black) into 1-bit rows, so no reader holds a gray
// copy of the image: black where gray < threshold; without a threshold only
// pixels of exactly 0 and 255 are accepted.
class GrayToBits {
 public:
  GrayToBits(std::optional<int> threshold, std::string kind) : threshold_(threshold), kind_(std::move(kind)) {}
  // Sets the black pixels of `bits` (white before) from `width` gray values.
  // Throws "not a bilevel image (KIND); use --threshold N to binarise it" at
  // the first other gray when there is no threshold.
  void Row(const std::uint8_t* gray, std::int64_t width, std::uint8_t* bits) const;

 private:
  std::optional<int> threshold_;
  std::string kind_;
};

// The gray of a colour pixel laid over white: luminance 0.299 R + 0.587 G +
// 0.114 B rounded, then composed with alpha `a` over white (255).
constexpr std::uint8_t GrayOverWhite(unsigned r, unsigned g, unsigned b, unsigned a = 255) {
  const unsigned luminance = (r * 299u + g * 587u + b * 114u + 500u) / 1000u;
  return static_cast<std::uint8_t>((luminance * a + 255u * (255u - a) + 127u) / 255u);
}

}  // namespace cals_tool
