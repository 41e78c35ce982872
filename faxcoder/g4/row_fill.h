// Decoder side: turns a line's changing elements into packed pixels.
#pragma once

#include <cstdint>

namespace g4 {

// Writes the first `outWidth` pixels of a line to out[0, (outWidth + 7) / 8),
// bits past outWidth in the last byte set to 0. `changes` holds the line's
// changing elements in increasing order (the first a change to black),
// followed by an element >= outWidth.
void FillRow(const std::uint32_t* changes, std::uint32_t outWidth, std::uint8_t* out);

}  // namespace g4
