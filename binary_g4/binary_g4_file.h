// Loading and saving binary-header G4 raster files through their tile directory.
#pragma once

#include "binary_g4/binary_g4_header.h"
#include "host/records.h"
#include "host/status.h"

namespace Orbimatix::Kernel::Codecs {

// `header` is the block ValidateBinaryG4Header has just accepted. Returns the
// coder's status, -1 or -7.
Status LoadBinaryG4(LOADDISPATCH& pDispatch, const BinaryG4Header& header, Stream* fd);

// The save routine of host format 129. The stream is the caller's.
Status SaveBinaryG4(SAVEDISPATCH& pDispatch, Stream* fd);

}  // namespace Orbimatix::Kernel::Codecs
