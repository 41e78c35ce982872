// A host's word to the fax coder's raw save: these G4 bytes already code the bitmap's rows. The flag and its record.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>

#include "host/abi.h"
#include "host/object.h"

namespace Orbimatix::Kernel::Codecs {

// A bit of SAVEDISPATCH.uFlags, which the codec hands to K_SaveRawFax as it
// is (with pUserData). Set, with pUserData a StoredG4Coding, it asks our fax
// coder to write the record's bytes instead of coding the bitmap; the coder
// does so only where the record's size is the bitmap's, and otherwise codes
// as without the flag. The tiled saves ignore it.
inline constexpr std::uint32_t kSaveFlagStoredG4 = 0x00010000;

// What the host vouches for: `coded` is a T.6 coding (K = -1, no options,
// most significant bit first) of a Width x Height image whose rows are the
// bitmap's rows in stored order, ending with EOFB and its padding to a byte
// boundary, nothing after it. The bytes stay the host's and must outlive the
// save.
class ORB_HOST_API StoredG4Coding : public Object {
 public:
  StoredG4Coding(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> data)
      : Width(width), Height(height), coded(data) {}
  ~StoredG4Coding() override;

  std::int32_t Width;
  std::int32_t Height;
  std::span<const std::uint8_t> coded;
};

}  // namespace Orbimatix::Kernel::Codecs
