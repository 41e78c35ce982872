// A host's question to the fax coder's raw load: where the image's coding ends in the data it was given.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "host/abi.h"
#include "host/object.h"

namespace Orbimatix::Kernel::Codecs {

// Handed as LOADDISPATCH.pUserData, which the codec gives K_LoadRawFax as
// lpUserData (the progress callback gets it too), it is filled by our fax
// coder's raw load when every line decoded; a failed load and other coders
// leave it as it was. A decoder reads the lines a header states and stops,
// so data after them is no part of the image: a host that keeps the coded
// bytes to write them elsewhere as they are keeps these `bytes` only.
class ORB_HOST_API G4CodingExtent : public Object {
 public:
  ~G4CodingExtent() override;

  bool known = false;         // set by the coder
  std::uint64_t bytes = 0;    // from LOADINFO.Offset to the end of the last line, or of an EOFB right after it
  bool endsWithEofb = false;  // that EOFB is there
};

}  // namespace Orbimatix::Kernel::Codecs
