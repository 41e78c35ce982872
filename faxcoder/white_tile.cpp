// CodesWhiteLines: whole 0xFF bytes, then the leading bits of one more.
// SPDX-License-Identifier: MIT
#include "faxcoder/white_tile.h"

#include <cstring>

namespace Orbimatix::Kernel::FaxCoder {

bool CodesWhiteLines(const std::uint8_t* data, std::size_t size, std::uint32_t lines) {
  const std::size_t fullBytes = lines / 8;
  const unsigned tailBits = lines % 8;
  if (size < fullBytes + (tailBits != 0 ? 1 : 0)) return false;
  // Eight bytes at a time: a 512-line tile is 64 bytes of 0xFF.
  std::size_t i = 0;
  for (; i + 8 <= fullBytes; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + i, 8);
    if (word != ~std::uint64_t{0}) return false;
  }
  for (; i < fullBytes; ++i)
    if (data[i] != 0xFF) return false;
  if (tailBits == 0) return true;
  const auto mask = static_cast<std::uint8_t>(0xFF00u >> tailBits);
  return (data[fullBytes] & mask) == mask;
}

}  // namespace Orbimatix::Kernel::FaxCoder
