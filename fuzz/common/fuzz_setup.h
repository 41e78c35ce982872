// Process set-up shared by the fuzz targets: a low pixel-memory limit and a hard stop for a broken invariant.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "host/bitmap.h"

namespace cals_fuzz {

// A claimed image larger than this is refused by the host's limit (-301),
// well before the fuzzer's own RSS limit (2 GiB) would kill the process.
inline constexpr std::uint64_t kFuzzPixelLimit = 64ull << 20;

inline void SetUpFuzzProcess() { Orbimatix::Kernel::pixel_memory::SetLimit(kFuzzPixelLimit); }

// A finding: print why and abort, so that the fuzzer keeps the input.
[[noreturn]] inline void Fail(const char* what, long a = 0, long b = 0) {
  std::fprintf(stderr, "fuzz invariant broken: %s (%ld, %ld)\n", what, a, b);
  std::abort();
}

// A status as the host sees it: 1 or a negative code (a fax coder may add
// values above 1 on the tiled paths, which are passed on).
inline bool PlausibleStatus(std::int32_t s) { return s != 0; }

}  // namespace cals_fuzz
