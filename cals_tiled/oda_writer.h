// Writing tiled CALS Type 2 files: the ODA layout prefix and the save routine.
#pragma once

#include <cstdint>

#include "host/records.h"
#include "host/status.h"

namespace Orbimatix::Kernel::Codecs {

// The mode 0 continuation of WriteCalsHeader, at offset 2048: the first 361
// layout bytes filled in for the bitmap, then the tile-type list. Stores the
// position after the first 299 bytes in *position when given. 1, -1 or -5.
Status WriteOdaLayoutPrefix(Stream* fd, SAVEDISPATCH& save, std::uint32_t* position);

// The save routine of host format 130. The stream is the caller's.
Status SaveTiledCals(SAVEDISPATCH& pDispatch, Stream* fd);

}  // namespace Orbimatix::Kernel::Codecs
