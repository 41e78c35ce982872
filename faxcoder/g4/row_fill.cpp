// Builds packed pixel rows from changing elements: black runs are ORed into
// a zeroed line of 64-bit words, then the words go out most significant
// byte first.
#include "faxcoder/g4/row_fill.h"

#include "faxcoder/g4/bits.h"

namespace g4 {

RowFiller::RowFiller(std::uint32_t outWidth) : outWidth_(outWidth), words_((std::size_t{outWidth} + 63) / 64 + 2, 0) {}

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
      w[sw] |= static_cast<std::uint64_t>(m >> 64);
      w[sw + 1] |= static_cast<std::uint64_t>(m);
    } else {
      const std::size_t ew = (e - 1) >> 6;  // the word of the last pixel
      w[sw] |= ~std::uint64_t{0} >> o;
      for (std::size_t k = sw + 1; k < ew; ++k) w[k] = ~std::uint64_t{0};
      w[ew] |= ~std::uint64_t{0} << (63 - ((e - 1) & 63));
    }
  }

  // Out, clearing the words for the next row. Runs end at the width, so the
  // bits past it are already 0.
  const std::size_t bytes = (std::size_t{width} + 7) / 8;
  const std::size_t full = bytes / 8;
  for (std::size_t k = 0; k < full; ++k) {
    bits::StoreBE64(out + 8 * k, w[k]);
    w[k] = 0;
  }
  if (bytes % 8 != 0) bits::StoreBEPartial(out + 8 * full, w[full], bytes % 8);
  w[full] = 0;
  w[full + 1] = 0;
}

}  // namespace g4
