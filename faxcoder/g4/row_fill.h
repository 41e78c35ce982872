// Decoder side: turns a line's changing elements into packed pixels.
#pragma once

#include <cstdint>
#include <vector>

namespace g4 {

class RowFiller {
 public:
  // Rows of `outWidth` pixels out of lines `width` pixels wide.
  RowFiller(std::uint32_t outWidth, std::uint32_t width);

  // Writes the first `outWidth` pixels of a line to out[0, (outWidth + 7) / 8),
  // bits past outWidth in the last byte set to 0. `changes` holds the line's
  // changing elements in increasing order (the first a change to black),
  // followed by two elements equal to the width.
  void Fill(const std::uint32_t* changes, std::uint8_t* out);

 private:
  // ORs the line's black runs into words_; Clip: ends them at outWidth.
  template <bool Clip>
  void Runs(const std::uint32_t* changes);

  std::uint32_t outWidth_;
  bool clip_;  // outWidth < width
  // The row being built, in memory order; all zero between calls. A spare
  // word: each run stores the word after its first one.
  std::vector<std::uint64_t> words_;
};

}  // namespace g4
