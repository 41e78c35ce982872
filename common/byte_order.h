// Byte order of file fields: big-endian loads and stores at a byte pointer, and the conversion of packed fields.
// SPDX-License-Identifier: MIT
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace Orbimatix::Kernel::Codecs {

// Big-endian fields in a byte buffer (the ODA stream, the G4 raster's
// big-endian header fields read from bytes).
constexpr std::uint32_t LoadBe16(const std::uint8_t* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }

constexpr std::uint32_t LoadBe32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

constexpr void StoreBe32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

namespace byte_order {

template <class T>
constexpr T Reversed(T value) {
  static_assert(std::is_unsigned_v<T>);
  T out = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    out = static_cast<T>((out << 8) | (value & 0xFF));
    value = static_cast<T>(value >> 8);
  }
  return out;
}

// A field of a packed record read from the file as the host's integer holds
// its bytes in file order; these give its value. Each conversion is its own
// inverse, so the same functions turn a value into the stored form.
template <class T>
constexpr T Little(T field) {
  return std::endian::native == std::endian::little ? field : Reversed(field);
}

template <class T>
constexpr T Big(T field) {
  return std::endian::native == std::endian::big ? field : Reversed(field);
}

}  // namespace byte_order
}  // namespace Orbimatix::Kernel::Codecs
