// FindLastDeflateBlock: where a raw deflate stream's last block begins and where the stream ends, without inflating it.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace cals_tool {

// Bit offsets into a raw deflate stream (RFC 1951), bit 0 being the least
// significant bit of its first byte.
struct DeflateStreamBounds {
  std::size_t lastBlockBit;  // the header of the block with BFINAL set
  std::size_t endBit;        // just past that block's end-of-block code (or stored bytes)
};

// Walks the blocks of the raw deflate stream in `data`: every header and
// code is decoded, no byte of output is made. nullopt unless the bytes hold
// a whole stream that zlib's inflate takes: no block type 3, a stored
// block's length matching its complement, code sets neither over-subscribed
// nor incomplete (a distance code set of one code of one bit excepted), no
// symbol outside its alphabet, no distance reaching before the stream's
// start, nothing read past the last byte. Bytes after the stream's end are
// left unread.
std::optional<DeflateStreamBounds> FindLastDeflateBlock(const std::uint8_t* data, std::size_t size);

}  // namespace cals_tool
