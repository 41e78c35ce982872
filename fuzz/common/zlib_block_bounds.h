// FindLastDeflateBlock's bounds found by zlib's inflate instead: the reference of its fuzz target and tests.
// SPDX-License-Identifier: MIT
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "tools/deflate_blocks.h"

namespace cals_fuzz {

// Inflates the raw deflate stream in `data` block by block (Z_BLOCK stops
// at each block's end): the bit where the last block begins and the bit
// where it ends; nullopt where inflate fails or the bytes end first.
// data_type: the unused bits of the last byte taken, + 64 once in the last
// block, + 128 just after a block's end.
inline std::optional<cals_tool::DeflateStreamBounds> ZlibBlockBounds(const std::uint8_t* data, std::size_t size) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return std::nullopt;
  z.next_in = const_cast<std::uint8_t*>(data);
  z.avail_in = static_cast<uInt>(size);
  std::uint8_t sink[1 << 15];
  std::size_t lastBlockBit = 0;
  std::optional<cals_tool::DeflateStreamBounds> bounds;
  for (;;) {
    z.next_out = sink;
    z.avail_out = sizeof sink;
    // Z_BUF_ERROR once the bytes end inside a block.
    if (inflate(&z, Z_BLOCK) != Z_OK) break;
    if ((z.data_type & 128) != 0) {
      const std::size_t bit = static_cast<std::size_t>(z.next_in - data) * 8 - (z.data_type & 7);
      if ((z.data_type & 64) != 0) {
        bounds = cals_tool::DeflateStreamBounds{lastBlockBit, bit};
        break;
      }
      lastBlockBit = bit;
    }
  }
  inflateEnd(&z);
  return bounds;
}

}  // namespace cals_fuzz
