// libtiff as an oracle for Group 4: in-memory TIFFs with one strip,
// FillOrder MSB2LSB, PhotometricInterpretation MinIsWhite (1 = black).
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace g4::testing {

// Encodes rows of (width + 7) / 8 bytes with libtiff's Group 4 coder and
// returns the whole TIFF file.
std::vector<std::uint8_t> TiffWriteG4(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height);

// Wraps already coded Group 4 data into a TIFF file as its only strip.
std::vector<std::uint8_t> TiffWrapG4(const std::vector<std::uint8_t>& coded, std::uint32_t width,
                                     std::uint32_t height);

// The coded bytes of a TIFF file's only strip.
std::vector<std::uint8_t> TiffRawStrip(const std::vector<std::uint8_t>& tiff);

// Decodes a TIFF file's only strip with libtiff into rows of (width + 7) / 8
// bytes (resizing `pixels` if its size is not that of the strip). Returns
// false when libtiff reports an error.
bool TiffReadG4(const std::vector<std::uint8_t>& tiff, std::vector<std::uint8_t>& pixels);

}  // namespace g4::testing
