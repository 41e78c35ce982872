// Reads coded data as a bit stream, most significant bit of each byte first.
// Bits past the end of the data read as 0; the caller compares Position()
// with TotalBits() to tell real bits from that padding.
#pragma once

#include <cstddef>
#include <cstdint>

#include "faxcoder/g4/bits.h"

namespace g4 {

class BitReader {
 public:
  BitReader(const std::uint8_t* data, std::size_t size)
      : data_(data), size_(size), total_(static_cast<std::uint64_t>(size) * 8) {}

  // The bits from the current position on, the next one in bit 63. The top
  // 57 bits at least are the stream's (or 0 past its end); the lowest
  // (Position() % 8) bits are 0 and are not the stream's.
  std::uint64_t Peek() const {
    const std::uint64_t byte = pos_ >> 3;
    if (byte + 8 <= size_) [[likely]]
      return bits::LoadBE64(data_ + byte) << (pos_ & 7);
    return PeekTail(byte) << (pos_ & 7);
  }

  void Skip(unsigned n) { pos_ += n; }
  std::uint64_t Position() const { return pos_; }
  std::uint64_t TotalBits() const { return total_; }

 private:
  std::uint64_t PeekTail(std::uint64_t byte) const {
    if (byte >= size_) return 0;
    return bits::LoadBEPartial(data_ + byte, static_cast<std::size_t>(size_ - byte));
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::uint64_t total_;
  std::uint64_t pos_ = 0;
};

}  // namespace g4
