// Fuzz target: save a small bitmap built from the input as 50, 129 or 130, load it back and require the same pixels.
// SPDX-License-Identifier: MIT
#include <cstddef>
#include <cstdint>

#include "fuzz/common/codec_requests.h"
#include "fuzz/common/fuzz_setup.h"
#include "host/formats.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  cals_fuzz::SetUpFuzzProcess();
  return 0;
}

// Input: byte 0 the format (mod 3), 1-2 the width (1 to 1100: up to three
// tile columns), 3-4 the height (1 to 700: up to two tile rows), 5 the
// ViewPerspective (mod 8), 6 the resolution; the rest fills the first
// kFilledEvery rows and every kFilledEvery-th after them, padding bits
// included, repeated as needed, and the rows between stay white. Coding costs
// by the changes along a row: white rows cost almost nothing, so a large
// image runs many times faster while every tile still holds rows of the
// input's pattern (a tile is 512 rows), and a small one is filled whole.
constexpr std::int32_t kFilledEvery = 16;
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cals_fuzz;
  namespace formats = Orbimatix::Kernel::formats;
  if (size < 7) return 0;
  static constexpr std::int32_t kFormats[] = {formats::kCalsType1, formats::kBinaryG4, formats::kCalsType2};
  static constexpr std::int32_t kDpi[] = {0, 200, 240, 300, 400, 600, 1200, 72};
  const std::int32_t format = kFormats[data[0] % 3];
  const std::int32_t width = 1 + ((data[1] | data[2] << 8) % 1100);
  const std::int32_t height = 1 + ((data[3] | data[4] << 8) % 700);
  const std::int32_t view = 1 + data[5] % 8;

  BitmapHandle source;
  if (source.Allocate(width, height, 1) != 1) return 0;
  source.XResolution = source.YResolution = kDpi[data[6] % 8];
  source.ViewPerspective = view;
  const std::uint8_t* fill = data + 7;
  const std::size_t fillSize = size - 7;
  if (fillSize != 0) {
    std::size_t at = 0;
    for (std::int32_t y = 0; y < height; y += y < kFilledEvery ? 1 : kFilledEvery) {
      std::uint8_t* row = source.Row(y);
      for (std::size_t i = 0; i < source.Stride(); ++i) row[i] = fill[at++ % fillSize];
    }
  }

  MemoryFiles files;
  KernelCodecsRedirects io = files.Redirects();
  Codec codec;
  const std::int32_t saved = Save(codec, io, "image", source, format);
  if (source.ViewPerspective != view) Fail("save did not restore the view perspective", source.ViewPerspective, view);
  if (saved != 1) return 0;  // refused (format not built, no coder, size the format cannot state)

  // A CALS file states the orientation it was saved with; format 129 only
  // knows upright.
  const Identified id = Identify(codec, files.Get("image"));
  const std::int32_t expectedView = format == formats::kBinaryG4 ? 1 : view;
  if (id.status == 1 && id.info.ViewPerspective != expectedView)
    Fail("identify reports another view perspective", id.info.ViewPerspective, expectedView);

  Loaded back = Load(codec, io, "image");
  if (back.status != 1) Fail("saved file does not load", back.status, format);
  // Format 129 stores whole bytes of a row: it loads back widened with white
  // columns to a multiple of 8.
  const std::int32_t loadedWidth = format == formats::kBinaryG4 ? (width + 7) / 8 * 8 : width;
  if (back.bitmap.Width != loadedWidth || back.bitmap.Height != height)
    Fail("loaded size differs", back.bitmap.Width - loadedWidth, back.bitmap.Height - height);
  if (!SamePixels(source, back.bitmap, width)) Fail("loaded pixels differ from the saved ones", format, width);
  if (loadedWidth != width) {
    const auto added = static_cast<std::uint8_t>(0xFFu >> width % 8);
    for (std::int32_t y = 0; y < height; ++y)
      if ((back.bitmap.Row(y)[width / 8] & added) != 0) Fail("an added column is not white", y, width);
  }
  return 0;
}
