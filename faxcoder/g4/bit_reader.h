// Reads coded data as a bit stream, most significant bit of each byte first,
// through a 64-bit buffer. Bits past the end of the data read as 0; the
// caller compares Position() with TotalBits() to tell real bits from that
// padding.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include "faxcoder/g4/bits.h"

namespace g4 {

class BitReader {
 public:
  BitReader(const std::uint8_t* data, std::size_t size)
      : data_(data),
        size_(size),
        fastLast_(static_cast<std::int64_t>(size) - 8),
        total_(static_cast<std::uint64_t>(size) * 8) {}

  // Tops the buffer up to at least 56 bits.
  void Refill() {
    if (static_cast<std::int64_t>(off_) <= fastLast_) [[likely]] {
      // Loads whole bytes behind the buffered bits; the bits that do not fit
      // are loaded again next time.
      buf_ |= bits::LoadBE64(data_ + off_) >> cnt_;
      off_ += (63 - cnt_) >> 3;
      cnt_ |= 56;
    } else {
      RefillTail();
    }
  }

  // The buffered bits, the next one in bit 63. Below the Buffered() ones
  // are the stream's next bits or zeros.
  std::uint64_t Peek() const { return buf_; }
  unsigned Buffered() const { return cnt_; }

  // Consumes n <= Buffered() bits.
  void Skip(unsigned n) {
    buf_ <<= n;
    cnt_ -= n;
  }

  std::uint64_t Position() const { return off_ * 8 - cnt_; }
  std::uint64_t TotalBits() const { return total_; }

 private:
  void RefillTail() {
    while (cnt_ <= 56) {
      const std::uint64_t byte = off_ < size_ ? data_[off_] : 0;
      buf_ |= byte << (56 - cnt_);
      ++off_;
      cnt_ += 8;
    }
  }

  const std::uint8_t* data_;
  std::uint64_t size_;
  std::int64_t fastLast_;  // the last offset with 8 bytes from it in the data
  std::uint64_t total_;
  std::uint64_t off_ = 0;  // the next byte to load
  std::uint64_t buf_ = 0;  // buffered bits from bit 63 down
  unsigned cnt_ = 0;       // buffered bits
};

}  // namespace g4
