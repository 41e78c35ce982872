// SeekPastElement: the skip distance of an element from its 8 leading bytes.
#include "cals_tiled/element_skip.h"

#include "cals_tiled/big_endian.h"

namespace Orbimatix::Kernel::Codecs {

std::optional<std::int64_t> SeekPastElement(const std::uint8_t e[8]) {
  if (e[1] < 0x80) return std::int64_t{e[1]} - 6;
  switch (e[1]) {
    case 0x81: return std::int64_t{e[2]} - 5;
    case 0x82: return std::int64_t{LoadBe16(e + 2)} - 4;
    case 0x84: return std::int64_t{LoadBe32(e + 2)} - 2;
    default: return std::nullopt;
  }
}

}  // namespace Orbimatix::Kernel::Codecs
