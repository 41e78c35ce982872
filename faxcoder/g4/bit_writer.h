// Writes code words as a bit stream, most significant bit of each byte first,
// into a buffer the caller keeps at least 8 bytes longer than the data.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "faxcoder/g4/bits.h"

namespace g4 {

class BitWriter {
 public:
  explicit BitWriter(std::uint8_t* p) : p_(p) {}

  // Appends the `len` (1..57) bits of `top` from bit 63 down; the bits below
  // them must be 0. Codes are kept in that form so that placing one behind
  // the pending bits is one shift. Each call stores 8 bytes at the current
  // byte: the pending bits, then zeros (overwritten later).
  void Put(std::uint64_t top, unsigned len) {
    acc_ |= top >> n_;  // n_ <= 7, so no bit falls off
    n_ += len;
    bits::StoreBE64(p_, acc_);
    p_ += n_ >> 3;
    acc_ <<= n_ & ~7u;
    n_ &= 7;
  }

  // Where the next whole byte goes, and the bits (0..7) pending before it.
  std::uint8_t* Pointer() const { return p_; }
  unsigned PendingBits() const { return n_; }
  // Moves the output to another buffer holding the same bytes (after growth).
  void Rebase(std::uint8_t* p) { p_ = p; }
  // The pending bits, from bit 63 down, and taking them up again in a
  // writer at the byte that holds them.
  std::uint64_t Pending() const { return acc_; }
  void Resume(std::uint64_t pending, unsigned bits) {
    acc_ = pending;
    n_ = bits;
  }

 private:
  std::uint8_t* p_;
  std::uint64_t acc_ = 0;  // pending bits from bit 63 down
  unsigned n_ = 0;
};

}  // namespace g4
