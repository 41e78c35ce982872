// WalkDescriptors: up to five A2 elements, skipped by their length forms, stopping at the content portion.
// SPDX-License-Identifier: MIT
#include "cals_tiled/descriptor_walk.h"

#include "cals_tiled/ber_length.h"
#include "cals_tiled/oda_layout.h"

namespace Orbimatix::Kernel::Codecs {

Status WalkDescriptors(OdaStream& in, std::uint8_t* work, const DescriptorHandler& fourth) {
  for (int k = 0; k < kDescriptorsWalked; ++k) {
    if (!in.ReadExact(work, 8)) return status::kReadFailed;
    if (work[0] == kTagContentPortion) {
      in.SeekBy(-8);
      return status::kSuccess;
    }
    if (work[0] != kTagLayoutDescriptor) return status::kNotThisFormat;
    if (k == kOrientedDescriptor && fourth) {
      const Status handled = fourth(in, work);
      if (handled != status::kSuccess) return handled;
    } else if (const std::optional<std::int64_t> skip = SeekPastElement(work)) {
      in.SeekBy(*skip);
    }
  }
  return status::kSuccess;
}

}  // namespace Orbimatix::Kernel::Codecs
