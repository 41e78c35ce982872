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

RowFiller::RowFiller(std::uint32_t outWidth, std::uint32_t width)
    : outWidth_(outWidth), clip_(outWidth < width), words_((std::size_t{outWidth} + 63) / 64 + 1, 0) {}

void RowFiller::Fill(const std::uint32_t* changes, std::uint8_t* out) {
  if (outWidth_ == 0) return;
  if (clip_)
    Runs<true>(changes);
  else
    Runs<false>(changes);
  // Runs end at the width, so the bits past it are already 0.
  std::memcpy(out, words_.data(), (std::size_t{outWidth_} + 7) / 8);
  std::memset(words_.data(), 0, words_.size() * 8);
}

template <bool Clip>
void RowFiller::Runs(const std::uint32_t* changes) {
  const std::uint32_t width = outWidth_;
  std::uint64_t* w = words_.data();
  // Black runs [s, e): the element pairs (0, 1), (2, 3), ... Runs are
  // disjoint and in order, so a run's first word may hold bits of the runs
  // before it but the words after it are still 0: only the first is ORed,
  // the others are stored. (Keeping words in registers to avoid reading back
  // a word just stored costs more than that wait.)
  for (;; changes += 2) {
    const std::uint32_t s = changes[0];
    if (s >= width) break;
    const std::uint32_t e = Clip && changes[1] > width ? width : changes[1];
    const std::uint32_t len = e - s;  // >= 1
    const std::size_t sw = s >> 6;
    const unsigned o = s & 63;
    if (len <= 64) [[likely]] {
      // The run spans words sw and sw + 1 at most.
      const std::uint64_t top = ~std::uint64_t{0} << (64 - len);
      w[sw] |= Bytes(top >> o);
      w[sw + 1] = Bytes((top << 1) << (63 - o));  // top << (64 - o), 0 when o == 0
    } else {
      const std::size_t ew = (e - 1) >> 6;  // the word of the last pixel
      w[sw] |= Bytes(~std::uint64_t{0} >> o);
      for (std::size_t k = sw + 1; k < ew; ++k) w[k] = ~std::uint64_t{0};
      w[ew] = Bytes(~std::uint64_t{0} << (63 - ((e - 1) & 63)));
    }
  }
}

}  // namespace g4
