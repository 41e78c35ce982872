// Byte-level builders of binary G4 files for tests: a stored header, directory entries, whole files.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace binary_g4_test {

using Bytes = std::vector<std::uint8_t>;

inline void PutLittle(Bytes& b, std::size_t at, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
inline void PutBig(Bytes& b, std::size_t at, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) b[at + size - 1 - i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The 41 header bytes as a writer of this format stores them, with the
// fields a loader looks at chosen by the test.
struct StoredHeader {
  std::uint32_t width = 1024;  // pixels, a multiple of 8
  std::uint32_t height = 1024;
  std::uint8_t auxTileCount = 4;
  std::uint32_t dataOffset = 0;  // 0: 128 + 4 x (tiles + auxTileCount)
  std::uint32_t orientationMarker = 0x4568;
  std::uint16_t resolution = 0;  // as stored, little-endian

  std::uint32_t Tiles() const { return ((width + 511) / 512) * ((height + 511) / 512); }
  std::uint32_t DataOffset() const { return dataOffset != 0 ? dataOffset : 128 + 4 * (Tiles() + auxTileCount); }

  Bytes Build() const {
    Bytes b(41, 0);
    PutLittle(b, 0, 0x80, 4);
    PutLittle(b, 4, height, 2);
    PutLittle(b, 6, width / 8, 2);
    PutBig(b, 8, DataOffset(), 4);
    b[12] = Tiles() <= 252 ? static_cast<std::uint8_t>(Tiles()) : 0;
    PutLittle(b, 14, 128 + 4 * Tiles(), 4);
    b[26] = auxTileCount;
    PutBig(b, 28, 1, 2);
    PutLittle(b, 30, orientationMarker, 4);
    b[36] = Tiles() <= 252 ? 4 : 6;
    PutLittle(b, 38, resolution, 2);
    return b;
  }
};

struct Entry {
  std::uint8_t index;
  std::uint8_t flags;
  std::uint16_t size;
};

// Header, 87 zero bytes, the entries, then `tail` bytes of anything.
inline Bytes FileOf(const StoredHeader& header, const std::vector<Entry>& entries, std::size_t tail = 0) {
  Bytes b = header.Build();
  b.resize(128, 0);
  for (const Entry& e : entries) {
    b.push_back(e.index);
    b.push_back(e.flags);
    b.push_back(static_cast<std::uint8_t>(e.size));
    b.push_back(static_cast<std::uint8_t>(e.size >> 8));
  }
  b.resize(b.size() + tail, 0xA5);
  return b;
}

inline Bytes Slice(const Bytes& b, std::size_t from, std::size_t count) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(from + count));
}

// The worked example: 1728 x 2200 pixels at 300 dpi.
inline const Bytes kHeader1728x2200At300 = {
    0x80, 0x00, 0x00, 0x00, 0x98, 0x08, 0xd8, 0x00, 0x00, 0x00, 0x00, 0xe8, 0x14, 0x00,
    0xd0, 0x00, 0x00, 0x00, 0xc0, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00,
    0x00, 0x01, 0x68, 0x45, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x2c, 0x01, 0x00};

// 512 x 512 pixels at 200 dpi: one tile, resolution stored as 0.
inline const Bytes kHeader512x512At200 = {
    0x80, 0x00, 0x00, 0x00, 0x00, 0x02, 0x40, 0x00, 0x00, 0x00, 0x00, 0x88, 0x01, 0x00,
    0x84, 0x00, 0x00, 0x00, 0x40, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
    0x00, 0x01, 0x68, 0x45, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00};

}  // namespace binary_g4_test
