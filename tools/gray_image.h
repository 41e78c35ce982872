// What the PBM, PNG and TIFF readers give: a 1-bit bitmap, or 8-bit gray pixels that are not bilevel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/bitmap.h"

namespace cals_tool {

using Orbimatix::Kernel::BitmapHandle;

// 8-bit gray, 0 = black, one byte per pixel, rows back to back.
struct GrayImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

struct DecodedImage {
  // Upright, ViewPerspective 1, when the source is bilevel (1-bit, or gray
  // holding only black and white) or once it has been binarised.
  BitmapHandle bitmap;
  // Set instead of bitmap for a source with other grays or colours.
  std::optional<GrayImage> gray;
  std::string kind;  // "8-bit RGB PNG", for messages
  std::int32_t dpi = 0;  // 0 when the file states none
};

// The gray of a colour pixel laid over white: luminance 0.299 R + 0.587 G +
// 0.114 B rounded, then composed with alpha `a` over white (255).
constexpr std::uint8_t GrayOverWhite(unsigned r, unsigned g, unsigned b, unsigned a = 255) {
  const unsigned luminance = (r * 299u + g * 587u + b * 114u + 500u) / 1000u;
  return static_cast<std::uint8_t>((luminance * a + 255u * (255u - a) + 127u) / 255u);
}

// A 1-bit bitmap of the gray pixels: black where gray < threshold. Without
// a threshold, only pixels of exactly 0 and 255 are accepted; nullopt then
// for any other value.
std::optional<BitmapHandle> BitmapFromGray(const GrayImage& gray, std::optional<int> threshold);

// Fills in `decoded`: the bitmap when the gray pixels are bilevel, else keeps
// the gray image for a later threshold.
void SettleGray(DecodedImage& decoded, GrayImage gray);

// The bitmap to convert: decoded.bitmap, or the gray image binarised by
// `threshold`; refused with a message when the source is not bilevel and
// no threshold was given.
BitmapHandle TakeBilevel(DecodedImage& decoded, std::optional<int> threshold);

}  // namespace cals_tool
