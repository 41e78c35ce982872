// Fuzz target: the PNG writer's deflate block walker against zlib's inflate on the same bytes.
// SPDX-License-Identifier: MIT
#include "tools/deflate_blocks.h"

#include <cstddef>
#include <cstdint>

#include "fuzz/common/fuzz_setup.h"
#include "fuzz/common/zlib_block_bounds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  cals_fuzz::SetUpFuzzProcess();
  return 0;
}

// The input is a raw deflate stream. The walker must take exactly what
// zlib takes, and find the same last block and end.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using cals_fuzz::Fail;
  const auto ours = cals_tool::FindLastDeflateBlock(data, size);
  const auto zlibs = cals_fuzz::ZlibBlockBounds(data, size);
  if (ours.has_value() != zlibs.has_value())
    Fail(ours ? "walker takes what zlib refuses" : "walker refuses what zlib takes");
  if (ours && (ours->lastBlockBit != zlibs->lastBlockBit || ours->endBit != zlibs->endBit))
    Fail("bounds differ", static_cast<long>(ours->endBit), static_cast<long>(zlibs->endBit));
  return 0;
}
