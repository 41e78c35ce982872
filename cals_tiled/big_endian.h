// Big-endian fields of the ODA stream: reading 2 and 4 bytes, storing 4.
#pragma once

#include <cstdint>

namespace Orbimatix::Kernel::Codecs {

// Builds and splits big-endian integers byte by byte, so results depend on neither the host's byte
// order nor pointer alignment.
constexpr std::uint32_t LoadBe16(const std::uint8_t* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }

constexpr std::uint32_t LoadBe32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// 0x0000012C is stored as 00 00 01 2C, which LoadBe32 turns back into 300.
constexpr void StoreBe32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

}  // namespace Orbimatix::Kernel::Codecs
