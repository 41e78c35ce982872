// libspng glue: decode to packed 1-bit rows or to RGBA.
#include "tools/png_io.h"

#include <spng.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "tools/bit_ops.h"
#include "tools/file_bytes.h"
#include "tools/image_limits.h"
#include "tools/tool_error.h"

namespace cals_tool {
namespace {

struct CtxDeleter {
  void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};
using Ctx = std::unique_ptr<spng_ctx, CtxDeleter>;

void Check(int rc, const char* what) {
  if (rc != 0) throw ToolError(std::string(what) + ": " + spng_strerror(rc));
}

}  // namespace

DecodedImage DecodePng(const std::vector<std::uint8_t>& bytes) {
  Ctx ctx(spng_ctx_new(0));
  if (!ctx) throw ToolError("cannot create a PNG decoder");
  Check(spng_set_image_limits(ctx.get(), kLargestSide, kLargestSide), "PNG");
  Check(spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()), "PNG");
  spng_ihdr ihdr{};
  Check(spng_get_ihdr(ctx.get(), &ihdr), "PNG header");
  DecodedImage out;
  spng_phys phys{};
  if (spng_get_phys(ctx.get(), &phys) == 0 && phys.unit_specifier == 1)
    out.dpi = static_cast<std::int32_t>(std::lround(phys.ppu_x * 0.0254));

  const auto w = static_cast<std::int32_t>(ihdr.width), h = static_cast<std::int32_t>(ihdr.height);
  if (ihdr.bit_depth == 1 && ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE) {
    out.kind = "1-bit PNG";
    const std::size_t rowBytes = PackedRowBytes(w);
    std::vector<std::uint8_t> packed(rowBytes * static_cast<std::size_t>(h));
    Check(spng_decode_image(ctx.get(), packed.data(), packed.size(), SPNG_FMT_PNG, 0), "PNG data");
    BitmapHandle b = AllocateBitmap(w, h);
    for (std::int32_t y = 0; y < h; ++y) {
      std::memcpy(b.Row(y), &packed[rowBytes * static_cast<std::size_t>(y)], rowBytes);
      InvertBytes(b.Row(y), rowBytes);  // PNG gray: 0 is black
    }
    out.bitmap = std::move(b);
    return out;
  }
  static const char* const kTypes[] = {"gray", "", "RGB", "palette", "gray+alpha", "", "RGBA"};
  out.kind = std::to_string(ihdr.bit_depth) + "-bit " + (ihdr.color_type <= 6 ? kTypes[ihdr.color_type] : "") + " PNG";
  const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  std::vector<std::uint8_t> rgba(count * 4);
  Check(spng_decode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS), "PNG data");
  GrayImage gray{w, h, std::vector<std::uint8_t>(count)};
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = &rgba[i * 4];
    gray.pixels[i] = GrayOverWhite(p[0], p[1], p[2], p[3]);
  }
  SettleGray(out, std::move(gray));
  return out;
}

}  // namespace cals_tool
