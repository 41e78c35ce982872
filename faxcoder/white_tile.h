// Recognising coded tiles whose visible lines are all white, without decoding them.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace Orbimatix::Kernel::FaxCoder {

// True when the first `lines` bits of data[0, size) are all 1. In T.6 a
// 1 bit is V0; over an all-white reference line it puts the changing
// element at the line's end, so the coding line is white and the next
// reference white too: such data decodes to `lines` white lines without
// error, and nothing after them is examined. A white tile coded by any
// T.6 coder starts so (512 bits, then EOFB).
bool CodesWhiteLines(const std::uint8_t* data, std::size_t size, std::uint32_t lines);

}  // namespace Orbimatix::Kernel::FaxCoder
