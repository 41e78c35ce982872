// Walking the layout object descriptors between the document profile and the content portion.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>

#include "cals_tiled/oda_stream.h"
#include "host/status.h"

namespace Orbimatix::Kernel::Codecs {

// At most this many A2 descriptors are walked; the fourth may carry the
// orientation and pel spacing of a bare-form file.
inline constexpr int kDescriptorsWalked = 5;
inline constexpr int kOrientedDescriptor = 3;

// Handed the fourth descriptor, its first 8 bytes in `work`; leaves the
// stream after it.
using DescriptorHandler = std::function<Status(OdaStream& in, std::uint8_t* work)>;

// From the stream's position: reads 8 bytes of each element into `work`.
// An A3 (the content portion) ends the walk with the stream back at its
// tag; an A2 is skipped by its length form (not at all when it has none)
// or, the fourth, handed to `fourth` when one is given; any other tag is
// -9. After five descriptors the stream stands where the fifth ends.
// Returns 1, -7 on a short read, -9, or the handler's failure.
Status WalkDescriptors(OdaStream& in, std::uint8_t* work, const DescriptorHandler& fourth = {});

}  // namespace Orbimatix::Kernel::Codecs
