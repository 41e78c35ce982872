// Fuzz target: the T.6 decoder alone. Bytes 0-1 width, 2 lines, 3 output width; the rest is coded data.
// SPDX-License-Identifier: MIT
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "faxcoder/g4/g4.h"
#include "fuzz/common/fuzz_setup.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  cals_fuzz::SetUpFuzzProcess();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using cals_fuzz::Fail;
  if (size < 4) return 0;
  // Bounded small: up to 2048 pixels by 256 lines.
  const std::uint32_t width = 1 + ((std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8) % 2048);
  const std::uint32_t lines = 1 + data[2];
  const std::uint32_t outWidth = data[3] == 0 ? width : 1 + (data[3] * width) / 256;
  const std::uint8_t* coded = data + 4;
  const std::size_t codedSize = size - 4;

  // Exact-size buffers, so that ASan sees any write past the lines' bytes.
  const std::size_t stride = (outWidth + 7) / 8;
  std::vector<std::uint8_t> out(stride * lines, 0xA5);
  const std::vector<std::uint8_t> input(coded, coded + codedSize);
  const g4::DecodeResult r = g4::Decode(input.data(), input.size(), width, lines, out.data(), stride, outWidth);
  if (r.lines > lines) Fail("more lines than asked", r.lines, lines);
  if (r.bytesUsed > codedSize)
    Fail("consumed past the data", static_cast<long>(r.bytesUsed), static_cast<long>(codedSize));
  if ((r.error == g4::Error::None) != (r.lines == lines))
    Fail("error and line count disagree", static_cast<int>(r.error), r.lines);
  if (r.error != g4::Error::None || outWidth != width) return 0;

  // A clean full-width decode must survive a round trip through the encoder.
  std::vector<std::uint8_t> again;
  g4::Encode(out.data(), stride, width, lines, width, lines, false, again);
  std::vector<std::uint8_t> back(stride * lines, 0x5A);
  const g4::DecodeResult r2 = g4::Decode(again.data(), again.size(), width, lines, back.data(), stride, width);
  if (r2.error != g4::Error::None || r2.lines != lines)
    Fail("re-encoded image does not decode", static_cast<int>(r2.error), r2.lines);
  if (std::memcmp(out.data(), back.data(), out.size()) != 0) Fail("re-encoded image decodes differently");
  return 0;
}
