// Fuzz target: our T.6 decoder against libtiff's on the same data, wrapped as an in-memory TIFF strip.
// SPDX-License-Identifier: MIT
#include <tiffio.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "faxcoder/g4/g4.h"
#include "faxcoder/g4/testing/tiff_g4.h"
#include "fuzz/common/fuzz_setup.h"

namespace {

// libtiff's messages are counted, not printed: a decode that gave any is
// not taken as libtiff's verdict.
int g_libtiffMessages = 0;
void CountMessage(const char*, const char*, va_list) { ++g_libtiffMessages; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  cals_fuzz::SetUpFuzzProcess();
  TIFFSetErrorHandler(CountMessage);
  TIFFSetWarningHandler(CountMessage);
  return 0;
}

// Input as the g4_decode target's, so the corpora serve both: bytes 0-1 the
// width (1 to 2048), 2 the lines (1 to 256), 3 unused here; the rest is
// coded data. Wherever libtiff decodes the whole image without an error or
// a warning, ours must decode it too, to the same pixels. Accepted, where
// libtiff is the lenient one: zero-length runs, which we report (NoProgress);
// a last code that only the zero padding libtiff reads past the data would
// finish (Truncated). libtiff's wrong pass codes at a line end come with its
// "Line length mismatch" warning and so never count.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using cals_fuzz::Fail;
  if (size < 4) return 0;
  const std::uint32_t width = 1 + ((std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8) % 2048);
  const std::uint32_t lines = 1 + data[2];
  const std::vector<std::uint8_t> coded(data + 4, data + size);

  g_libtiffMessages = 0;
  std::vector<std::uint8_t> theirs;
  const bool libtiffWhole = g4::testing::TiffReadG4(g4::testing::TiffWrapG4(coded, width, lines), theirs);
  if (!libtiffWhole || g_libtiffMessages != 0) return 0;

  const std::size_t stride = (width + 7) / 8;
  std::vector<std::uint8_t> ours(stride * lines, 0);
  const g4::DecodeResult r = g4::Decode(coded.data(), coded.size(), width, lines, ours.data(), stride, width);
  if (r.error == g4::Error::NoProgress || r.error == g4::Error::Truncated) return 0;
  if (r.error != g4::Error::None) Fail("libtiff decodes cleanly what we refuse", static_cast<int>(r.error), r.lines);
  if (theirs.size() != ours.size())
    Fail("strip sizes differ", static_cast<long>(theirs.size()), static_cast<long>(ours.size()));
  // The bits past the width in a row's last byte are no pixels.
  const auto lastByte = static_cast<std::uint8_t>(width % 8 == 0 ? 0xFF : 0xFF00 >> (width % 8));
  for (std::size_t y = 0; y < lines; ++y) {
    const std::uint8_t* a = &ours[y * stride];
    const std::uint8_t* b = &theirs[y * stride];
    if (std::memcmp(a, b, stride - 1) != 0 || ((a[stride - 1] ^ b[stride - 1]) & lastByte) != 0)
      Fail("pixels differ from libtiff's", static_cast<long>(y), static_cast<long>(width));
  }
  return 0;
}
