// Builds packed pixel rows from a line's black runs: runs are ORed into a zeroed line
// of 64-bit words held in memory order (most significant pixel byte first),
// which then goes out with one copy.
#include "faxcoder/g4/row_fill.h"

#include <cstring>

namespace g4 {

RowFiller::RowFiller(std::uint32_t outWidth, std::uint32_t width)
    : outWidth_(outWidth < width ? outWidth : width), clip_(outWidth < width), words_((std::size_t{outWidth_} + 63) / 64 + 1, 0) {}

void RowFiller::LongRun(std::uint64_t* w, std::uint32_t s, std::uint32_t e) {
  const std::size_t sw = s >> 6;
  const std::size_t ew = (e - 1) >> 6;  // the word of the last pixel
  w[sw] |= Bytes(~std::uint64_t{0} >> (s & 63));
  for (std::size_t k = sw + 1; k < ew; ++k) w[k] = ~std::uint64_t{0};
  w[ew] = Bytes(~std::uint64_t{0} << (63 - ((e - 1) & 63)));
}

void RowFiller::Build(const std::uint32_t* e, std::size_t count, std::uint8_t* out) {
  std::uint64_t* w = words_.data();
  const std::uint32_t end = outWidth_;
  if (clip_) {
    for (std::size_t i = 0; i < count && e[i] < end; i += 2) Run(w, e[i], e[i + 1] < end ? e[i + 1] : end);
  } else {
    // Every element lies below the width, the one after them on it.
    for (std::size_t i = 0; i < count; i += 2) Run(w, e[i], e[i + 1]);
  }
  // Runs end at outWidth, so the bits past it are already 0.
  std::memcpy(out, w, (std::size_t{end} + 7) / 8);
  std::memset(w, 0, words_.size() * 8);
}

}  // namespace g4
