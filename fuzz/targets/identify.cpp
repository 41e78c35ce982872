// Fuzz target: fltInfo on a host-owned in-memory stream; a success must describe a 1 bpp image of the reported format.
// SPDX-License-Identifier: MIT
#include <cstddef>
#include <cstdint>

#include "fuzz/common/codec_requests.h"
#include "fuzz/common/fuzz_setup.h"
#include "host/formats.h"

// Runs identify on the raw input bytes and, when it reports success, checks the described image:
// one of the three host formats, one bit per pixel in order 0, a view perspective from 1 to 8 and
// some compression text.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  cals_fuzz::SetUpFuzzProcess();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cals_fuzz;
  Codec codec;
  const Identified r = Identify(codec, Bytes(data, data + size));
  // Identify may not return a status above 1, even one PlausibleStatus accepts; 1 is success, and
  // other statuses that pass end the run before info is looked at.
  if (!PlausibleStatus(r.status) || r.status > 1) Fail("identify status", r.status);
  if (r.status != 1) return 0;
  const FILEINFO& i = r.info;
  namespace formats = Orbimatix::Kernel::formats;
  if (i.Format != formats::kCalsType1 && i.Format != formats::kBinaryG4 && i.Format != formats::kCalsType2)
    Fail("identify format", i.Format);
  if (i.BitsPerPixel != 1 || i.Order != 0) Fail("identify depth or order", i.BitsPerPixel, i.Order);
  if (i.ViewPerspective < 1 || i.ViewPerspective > 8) Fail("identify view perspective", i.ViewPerspective);
  if (i.Compression.empty()) Fail("identify without compression text");
  return 0;
}
