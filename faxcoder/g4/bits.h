// Big-endian loads and stores of 64-bit words (pixels and coded data are
// both most significant bit first), safe for any alignment.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstring>

namespace g4::bits {

inline std::uint64_t LoadBE64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return __builtin_bswap64(v);
}

inline void StoreBE64(std::uint8_t* p, std::uint64_t v) {
  v = __builtin_bswap64(v);
  std::memcpy(p, &v, 8);
}

// Loads the first n (<= 8) bytes at p as the top bytes of a word, the rest 0.
inline std::uint64_t LoadBEPartial(const std::uint8_t* p, std::size_t n) {
  std::uint8_t tmp[8] = {};
  std::memcpy(tmp, p, n);
  return LoadBE64(tmp);
}

// Stores the top n (<= 8) bytes of v at p.
inline void StoreBEPartial(std::uint8_t* p, std::uint64_t v, std::size_t n) {
  std::uint8_t tmp[8];
  StoreBE64(tmp, v);
  std::memcpy(p, tmp, n);
}

}  // namespace g4::bits
