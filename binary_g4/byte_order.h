// Conversion between the byte order a file field is stored in and the host's own, whichever that is.
#pragma once

#include <bit>
#include <cstddef>
#include <type_traits>

namespace Orbimatix::Kernel::Codecs::byte_order {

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

// A field read from the file as the host's integer holds its bytes in file
// order; these give its value. Each conversion is its own inverse, so the
// same functions turn a value into the stored form.
template <class T>
constexpr T Little(T field) {
  return std::endian::native == std::endian::little ? field : Reversed(field);
}

template <class T>
constexpr T Big(T field) {
  return std::endian::native == std::endian::big ? field : Reversed(field);
}

}  // namespace Orbimatix::Kernel::Codecs::byte_order
