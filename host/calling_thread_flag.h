// A host's word to the fax coder's raw save: code this page on the calling thread alone. The flag.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "host/stored_g4_coding.h"

namespace Orbimatix::Kernel::Codecs {

// A bit of SAVEDISPATCH.uFlags, which the codec hands to K_SaveRawFax as it
// is. Set, our fax coder codes the page on the thread that called it, as a
// host that runs one save per thread (a batch) asks; clear, a large page is
// coded in bands of lines on pooled workers too, with the same bytes. The
// tiled saves ignore it.
inline constexpr std::uint32_t kSaveFlagCallingThread = 0x00020000;
static_assert((kSaveFlagCallingThread & kSaveFlagStoredG4) == 0, "each host bit of uFlags is its own");

}  // namespace Orbimatix::Kernel::Codecs
