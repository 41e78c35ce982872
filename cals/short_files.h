// Files too short for the codec's headers, as hosts tell them: of none of its formats, or one cut short.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>

#include "host/status.h"

namespace Orbimatix::Kernel::Codecs {

// Whether a file of `size` bytes that the codec's identify refused with
// `refused` is of none of its formats, rather than a damaged file of one:
// shorter than the smallest header (the binary G4 raster's 41 bytes); or,
// refused as cut short (-7), shorter than a text header's first record and
// beginning neither with a key that record could hold (in capitals too, as
// hosts repair them) nor with a document profile's 0xA0. `head` holds the
// file's first bytes, all of them for a file shorter than a record.
// Spreadsheet and calendar files also end in .cal.
bool IsOfNoCodecFormat(Status refused, std::int64_t size, std::span<const std::uint8_t> head);

}  // namespace Orbimatix::Kernel::Codecs
