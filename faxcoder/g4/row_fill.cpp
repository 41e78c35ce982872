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

  // Runs are disjoint and in order. Words before `wi` are final; words wi
  // and wi + 1 are held in `a` and `b` (and stored after each run, so no run
  // waits for a store of the one before). Words past wi + 1 are still 0.
  std::size_t wi = 0;
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  // Black runs [s, e): the element pairs (0, 1), (2, 3), ...
  for (;; changes += 2) {
    const std::uint32_t s = changes[0];
    if (s >= width) break;
    const std::uint32_t e = changes[1] < width ? changes[1] : width;
    const std::uint32_t len = e - s;  // >= 1
    const std::size_t sw = s >> 6;
    const unsigned o = s & 63;
    // What words sw and sw + 1 hold so far, chosen with masks: the compiler
    // turns conditional expressions here into poorly predicted branches.
    const std::uint64_t same = 0 - static_cast<std::uint64_t>(sw == wi);
    const std::uint64_t next = 0 - static_cast<std::uint64_t>(sw == wi + 1);
    const std::uint64_t had0 = (a & same) | (b & next);
    const std::uint64_t had1 = b & same;
    if (len <= 64) [[likely]] {
      // The run spans words sw and sw + 1 at most.
      const std::uint64_t top = ~std::uint64_t{0} << (64 - len);
      a = had0 | Bytes(top >> o);
      b = had1 | Bytes((top << 1) << (63 - o));  // top << (64 - o), 0 when o == 0
      wi = sw;
    } else {
      const std::size_t ew = (e - 1) >> 6;  // the word of the last pixel
      w[sw] = had0 | Bytes(~std::uint64_t{0} >> o);
      for (std::size_t k = sw + 1; k < ew; ++k) w[k] = ~std::uint64_t{0};
      a = Bytes(~std::uint64_t{0} << (63 - ((e - 1) & 63)));
      b = 0;
      wi = ew;
    }
    w[wi] = a;
    w[wi + 1] = b;
  }

  // Runs end at the width, so the bits past it are already 0.
  const std::size_t bytes = (std::size_t{width} + 7) / 8;
  std::memcpy(out, w, bytes);
  std::memset(w, 0, words_.size() * 8);
}

}  // namespace g4
