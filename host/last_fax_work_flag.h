// A host's word to the fax coder's saves: no more fax coder work follows, so its pooled workers may end. The flag.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "host/calling_thread_flag.h"
#include "host/stored_g4_coding.h"

namespace Orbimatix::Kernel::Codecs {

// A bit of SAVEDISPATCH.uFlags, which the codec hands to K_SaveRawFax and
// K_SaveTiledFax as it is. Set, our fax coder ends its pooled workers once
// the save is done, instead of leaving them parked for the next operation,
// as a host that ends next asks (one conversion, then exit): a parked worker
// is a thread the process's exit has to wake and wait for, on a processor
// that has gone to sleep meanwhile (0.4 ms of a 6 ms 300 dpi PNG to CALS
// conversion on this machine's virtual processors). The pixels and bytes are
// the same either way; a later operation starts the workers anew.
inline constexpr std::uint32_t kSaveFlagLastFaxWork = 0x00040000;
static_assert((kSaveFlagLastFaxWork & (kSaveFlagStoredG4 | kSaveFlagCallingThread)) == 0,
              "each host bit of uFlags is its own");

}  // namespace Orbimatix::Kernel::Codecs
