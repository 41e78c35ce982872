// Passing over a BER element whose first 8 bytes have been read: the seek by its length form.
#pragma once

#include <cstdint>
#include <optional>

namespace Orbimatix::Kernel::Codecs {

// The readers take the first 8 bytes e[0..7] of an element (tag, length,
// start of content); this is the seek, relative to the byte after them, to
// the first byte after the element, by the form of e[1]:
//   00-7F short        header 2   e[1] - 6
//   81                 header 3   e[2] - 5
//   82                 header 4   e[2..3] - 4
//   84                 header 6   e[2..5] - 2
// It is also the count of content bytes not yet read, and lands right also
// for elements shorter than 8 bytes (then it is negative). Other forms have
// no length to go by: nullopt.
std::optional<std::int64_t> SeekPastElement(const std::uint8_t e[8]);

}  // namespace Orbimatix::Kernel::Codecs
