// Reading tiled CALS Type 2 files: the bare form's document profile path and the tile loader.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "host/records.h"
#include "host/status.h"

namespace Orbimatix::Kernel::Codecs {

// The document-profile path of ReadCalsHeader for a file that starts with
// 0xA0: `first8` are the 8 bytes read at offset 0, the stream stands at 8.
// Sets *rasterType to 1, fills Width, Height, XResolution and Flags, and
// leaves the stream at the tile-type list. Returns 1, -7 or -9 (also for a
// size of 0 or beyond 31 bits, or more than 65535 tiles).
Status ReadOdaLayout(DUMMYDISPATCH& dispatch, Stream* stream, LOADINFO& info, std::int32_t* rasterType,
                     const std::uint8_t first8[8]);

// Builds the tile directory of a Type 2 file (rasterType 0: header form, 1:
// bare form continuing where ReadOdaLayout stopped) and has the fax coder
// decode it. Returns 1, -1, -7, -9 (also for a size below 1 or more than
// 65535 tiles), -13 or the coder's status.
Status LoadTiledCals(LOADDISPATCH& pDispatch, LOADINFO& info, Stream* stream, std::int32_t rasterType);

}  // namespace Orbimatix::Kernel::Codecs
