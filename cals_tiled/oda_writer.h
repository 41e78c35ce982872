// Writing tiled CALS Type 2 files: the ODA layout prefix and the save routine.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "host/records.h"
#include "host/status.h"

namespace Orbimatix::Kernel::Codecs {

// The mode 0 continuation of WriteCalsHeader, at offset 2048: the first 361
// layout bytes filled in for the bitmap, then the tile-type list. Stores the
// position after the first 299 bytes in *position when given. 1, -1, -5, or
// -17 before writing for a bitmap without tiles or with more than 65535.
Status WriteOdaLayoutPrefix(Stream* stream, SAVEDISPATCH& save, std::uint32_t* position);

// The save routine of host format 130: header, layout prefix, the fax
// coder's tiles, then the tile headers and lengths patched in. The stream is
// the caller's. 1, -1, -5, -17 (before writing: width or height below 1,
// more than 65535 tiles), the header writer's or the coder's failure.
Status SaveTiledCals(SAVEDISPATCH& pDispatch, Stream* stream);

}  // namespace Orbimatix::Kernel::Codecs
