// Small bitmaps for the tool's tests: seeded pseudo-random pixels, pixel access, and reading PBM files back.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "host/bitmap.h"
#include "tools/file_bytes.h"
#include "tools/pbm_io.h"

namespace cals_test {

using Orbimatix::Kernel::BitmapHandle;

inline bool Pixel(const BitmapHandle& b, int x, int y) { return (b.Row(y)[x >> 3] >> (7 - (x & 7))) & 1; }
inline void SetPixel(BitmapHandle& b, int x, int y, bool black) {
  auto& byte = b.Row(y)[x >> 3];
  const auto bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
  byte = black ? static_cast<std::uint8_t>(byte | bit) : static_cast<std::uint8_t>(byte & ~bit);
}

// Every pixel decided by a seeded generator: no symmetry for a wrong flip
// or rotation to hide behind.
inline BitmapHandle RandomBitmap(int w, int h, std::uint32_t seed) {
  BitmapHandle b;
  b.Allocate(w, h, 1);
  std::uint32_t s = seed * 2654435761u + 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      s = s * 1664525u + 1013904223u;
      SetPixel(b, x, y, (s >> 28) & 1);
    }
  return b;
}

// Index of the first differing pixel, or -1; sizes must match too.
inline long FirstDifference(const BitmapHandle& a, const BitmapHandle& b) {
  if (a.Width != b.Width || a.Height != b.Height) return -2;
  for (int y = 0; y < a.Height; ++y)
    for (int x = 0; x < a.Width; ++x)
      if (Pixel(a, x, y) != Pixel(b, x, y)) return static_cast<long>(y) * a.Width + x;
  return -1;
}

// The bitmap as a binary PBM file's bytes.
inline std::string PbmBytes(const BitmapHandle& b) {
  std::string s = "P4\n" + std::to_string(b.Width) + " " + std::to_string(b.Height) + "\n";
  for (int y = 0; y < b.Height; ++y) s.append(reinterpret_cast<const char*>(b.Row(y)), (b.Width + 7) / 8);
  return s;
}

inline BitmapHandle ReadPbm(const std::string& path) {
  auto decoded = cals_tool::DecodePnm(path, std::nullopt);
  return std::move(decoded.bitmap);
}

}  // namespace cals_test
