// Builds packed pixel rows from changing elements: black runs are ORed into
// a zeroed line of 64-bit words held in memory order (most significant
// pixel byte first), which then goes out with one copy.
#include "faxcoder/g4/row_fill.h"

#include <cstring>

namespace g4 {
namespace {

// A word of pixels (pixel 0 in bit 63) as it lies in memory.
inline std::uint64_t Bytes(std::uint64_t v) { return __builtin_bswap64(v); }

}  // namespace

RowFiller::RowFiller(std::uint32_t outWidth) : outWidth_(outWidth), words_((std::size_t{outWidth} + 63) / 64 + 1, 0) {}

void RowFiller::Fill(const std::uint32_t* changes, std::uint8_t* out) {
  const std::uint32_t width = outWidth_;
  if (width == 0) return;
  std::uint64_t* w = words_.data();

  // Black runs [s, e): the element pairs (0, 1), (2, 3), ...
  for (;; changes += 2) {
    const std::uint32_t s = changes[0];
    if (s >= width) break;
    const std::uint32_t e = changes[1] < width ? changes[1] : width;
    const std::uint32_t len = e - s;  // >= 1
    const std::size_t sw = s >> 6;
    const unsigned o = s & 63;
    if (len <= 64) [[likely]] {
      // The run as a 128-bit mask over words sw and sw + 1, without branches.
      const unsigned __int128 ones = ~std::uint64_t{0} >> (64 - len);
      const unsigned __int128 m = ones << (128 - o - len);
      w[sw] |= Bytes(static_cast<std::uint64_t>(m >> 64));
      w[sw + 1] |= Bytes(static_cast<std::uint64_t>(m));
    } else {
      const std::size_t ew = (e - 1) >> 6;  // the word of the last pixel
      w[sw] |= Bytes(~std::uint64_t{0} >> o);
      for (std::size_t k = sw + 1; k < ew; ++k) w[k] = ~std::uint64_t{0};
      w[ew] |= Bytes(~std::uint64_t{0} << (63 - ((e - 1) & 63)));
    }
  }

  // Runs end at the width, so the bits past it are already 0.
  const std::size_t bytes = (std::size_t{width} + 7) / 8;
  std::memcpy(out, w, bytes);
  std::memset(w, 0, words_.size() * 8);
}

}  // namespace g4
