// Decoder side: turns a line's changing elements into packed pixels.
#pragma once

#include <cstdint>
#include <vector>

namespace g4 {

class RowFiller {
 public:
  // Rows of up to `outWidth` pixels.
  explicit RowFiller(std::uint32_t outWidth);

  // Writes the first `outWidth` pixels of a line to out[0, (outWidth + 7) / 8),
  // bits past outWidth in the last byte set to 0. `changes` holds the line's
  // changing elements in increasing order (the first a change to black),
  // followed by two elements >= outWidth.
  void Fill(const std::uint32_t* changes, std::uint8_t* out);

 private:
  std::uint32_t outWidth_;
  // The row being built, in memory order; all zero between calls. A spare
  // word: each run stores the word after its first one.
  std::vector<std::uint64_t> words_;
};

}  // namespace g4
