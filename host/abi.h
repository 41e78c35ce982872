// Export macro and the version of the host records that every module is built against.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// Everything the host kernel library exports is marked with ORB_HOST_API, so
// that modules built with hidden visibility still share one copy of the
// kernel's classes (their vtables and type information live in the kernel).
#define ORB_HOST_API __attribute__((visibility("default")))

namespace Orbimatix::Kernel {

// Bumped whenever a record, the bitmap, the stream or the module contract
// changes layout or meaning. A module built against another value is refused
// when it loads.
inline constexpr std::uint32_t kRecordsVersion = 1;

}  // namespace Orbimatix::Kernel
