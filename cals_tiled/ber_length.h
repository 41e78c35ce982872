// BER lengths in the Type 2 stream: the header size of every form and the value of the four forms the readers take.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>

#include "common/byte_order.h"

namespace Orbimatix::Kernel::Codecs {

// First length byte of the indefinite form: the content ends with 00 00.
inline constexpr std::uint8_t kBerIndefiniteLength = 0x80;

// The long forms with a length the readers take: one, two or four bytes.
// The writer uses 84 only; 83 and 85 to FF appear in no file read.
constexpr bool IsReadLongForm(std::uint8_t lengthByte) {
  return lengthByte == 0x81 || lengthByte == 0x82 || lengthByte == 0x84;
}

// Tag byte plus length bytes, from the first length byte:
//   00-7F short, 80 indefinite    2
//   8n long                       2 + n
constexpr std::uint32_t BerHeaderSize(std::uint8_t lengthByte) {
  return lengthByte <= kBerIndefiniteLength ? 2 : 2 + (lengthByte & 0x7fu);
}

// The content length of an element whose tag is e[0]:
//   00-7F  e[1]
//   81     e[2]
//   82     e[2..3] big-endian
//   84     e[2..5] big-endian
// and none for the other forms, whose length bytes are then not read.
constexpr std::optional<std::uint32_t> BerContentLength(const std::uint8_t* e) {
  if (e[1] < 0x80) return e[1];
  switch (e[1]) {
    case 0x81:
      return e[2];
    case 0x82:
      return LoadBe16(e + 2);
    case 0x84:
      return LoadBe32(e + 2);
    default:
      return std::nullopt;
  }
}

// The readers take the first 8 bytes e[0..7] of an element (tag, length,
// start of content); this is the seek, relative to the byte after them, to
// the first byte after the element. It is also the count of content bytes
// not yet read, and lands right also for elements shorter than 8 bytes (then
// it is negative). Forms without a length to go by: none.
constexpr std::optional<std::int64_t> SeekPastElement(const std::uint8_t e[8]) {
  const std::optional<std::uint32_t> length = BerContentLength(e);
  if (!length) return std::nullopt;
  return std::int64_t{*length} + BerHeaderSize(e[1]) - 8;
}

}  // namespace Orbimatix::Kernel::Codecs
