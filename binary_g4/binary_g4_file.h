// Loading and saving binary-header G4 raster files through their tile directory.
// SPDX-License-Identifier: MIT
#pragma once

#include "binary_g4/binary_g4_header.h"
#include "host/records.h"
#include "host/status.h"

namespace Orbimatix::Kernel::Codecs {

// `header` is the block ValidateBinaryG4Header has just accepted; the stream
// is the caller's. Returns the fax coder's result unchanged, or -1 or -7
// (directory short or naming a tile outside the image) without calling it.
Status LoadBinaryG4(LOADDISPATCH& pDispatch, const BinaryG4Header& header, Stream* stream);

// The save routine of host format 129, on a freshly created stream that the
// caller closes. 1 on success, whatever positive result the coder gave; -17
// for a bitmap the header cannot state and -18 for a tile too long for the
// directory; -1, -5, or the coder's result below 1 unchanged.
Status SaveBinaryG4(SAVEDISPATCH& pDispatch, Stream* stream);

}  // namespace Orbimatix::Kernel::Codecs
