// Reads gzip'd binary PBM (P4) pages, such as the repository's samples.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace g4::testing {

// A bilevel image: rows of packed bits, most significant bit first,
// 1 = black, `stride` = (width + 7) / 8 bytes apart.
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t stride = 0;
  std::vector<std::uint8_t> pixels;
};

// Reads a P4 file, gzip'd or not. Throws std::runtime_error on failure.
Image ReadPbm(const std::string& path);

}  // namespace g4::testing
