// Fuzz target: fltLoad of the input as a named in-memory file (any of the three formats), counting opens and closes.
// SPDX-License-Identifier: MIT
#include <cstddef>
#include <cstdint>

#include "fuzz/common/codec_requests.h"
#include "fuzz/common/fuzz_setup.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  cals_fuzz::SetUpFuzzProcess();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cals_fuzz;
  using Orbimatix::Kernel::Stream;
  MemoryFiles files;
  files.Put("input", Bytes(data, data + size));
  KernelCodecsRedirects io = files.Redirects();
  const KernelCodecsRedirects inner = io;
  int opens = 0, closes = 0;
  io.Open = [&](const char* name, std::int32_t mode, std::int32_t access, std::int32_t share) -> Stream* {
    Stream* s = inner.Open(name, mode, access, share);
    if (s != nullptr) ++opens;
    return s;
  };
  io.Close = [&](Stream* s) {
    ++closes;
    inner.Close(s);
  };

  Codec codec;
  Loaded r = Load(codec, io, "input");
  if (opens != 1 || closes != 1) Fail("load opens and closes", opens, closes);
  if (!PlausibleStatus(r.status)) Fail("load status", r.status);
  if (r.status != 1) return 0;
  if (!r.bitmap.HasPixels() || r.bitmap.BitsPerPixel != 1) Fail("load success without 1 bpp pixels");

  // What identify says of the same bytes is what the load delivered.
  const Identified id = Identify(codec, Bytes(data, data + size));
  if (id.status != 1) Fail("loads but does not identify", id.status);
  if (id.info.Width != r.bitmap.Width || id.info.Height != r.bitmap.Height)
    Fail("identify and load disagree on the size", id.info.Width - r.bitmap.Width, id.info.Height - r.bitmap.Height);
  return 0;
}
