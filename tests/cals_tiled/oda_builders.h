// Hand-built pieces of ODA streams for reader tests: extra layout object descriptors and variant B files.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "tests/cals_tiled/hex.h"
#include "tests/cals_tiled/tiled_fixture.h"
#include "tests/support/cals_headers.h"

namespace cals_test {

// Where the content portion starts in a written ODA stream: descriptors
// inserted there come after the two the writer writes.
inline constexpr std::size_t kContentPortionAt = 293;

inline Bytes InsertAt(Bytes file, std::size_t at, const Bytes& piece) {
  file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), piece.begin(), piece.end());
  return file;
}

// A descriptor of 8 bytes that says nothing the reader looks for.
inline Bytes FillerDescriptor() { return Hex("a2 06 02 01 00 31 01 30"); }

// A descriptor whose content, after the 6 bytes the walk reads with the
// header, holds presentation attributes (A6, or A7 when `presentation` is
// false) with pel path p and line progression l, then a pel spacing n.
inline Bytes OrientedDescriptor(std::uint8_t p, std::uint8_t l, std::uint8_t n, bool presentation = true) {
  return Cat({Hex("a2 18 02 01 02 41 01 31"), Bytes{presentation ? std::uint8_t{0xa6} : std::uint8_t{0xa7}, 0x06},
              Bytes{0x80, 0x01, p, 0x81, 0x01, l}, Bytes{0xa5, 0x08, 0xa0, 0x06, 0x02, 0x01, n, 0x02, 0x01, 0x01}});
}

// A BER length in the form given by its first byte (81, 82, 84 or short).
inline Bytes Length(std::uint8_t form, std::uint32_t value) {
  switch (form) {
    case 0x81: return {0x81, static_cast<std::uint8_t>(value)};
    case 0x82: return {0x82, static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    case 0x84: return Cat({Bytes{0x84}, Be32(value)});
    default: return {static_cast<std::uint8_t>(value)};
  }
}

// One tile: 04, its length in `form`, `size` bytes of data.
inline Bytes Tile(std::uint8_t form, std::uint32_t size) {
  return Cat({Bytes{0x04}, Length(form, size), Bytes(size, 0x5a)});
}

inline Bytes TypeTwoHeader(const std::string& rpelcnt = "rpelcnt: 001200,000700") {
  return CalsHeader(CanonicalRecords("rtype: 2", "rorient: 000,270", rpelcnt, "rdensty: 0300"));
}

// Variant B behind a text header: a short-form profile and one descriptor,
// then A3 (contentForm), a SET of 9 bytes, 30 (containerForm) and the tiles.
struct VariantBFile {
  Bytes bytes;
  std::uint32_t firstTileAt;
};
inline VariantBFile VariantB(std::uint8_t contentForm, std::uint8_t containerForm, const Bytes& tiles) {
  const Bytes head = Cat({TypeTwoHeader(), Hex("a0 03 81 01 31"), FillerDescriptor()});
  const Bytes set = Hex("31 07 40 05 31 20 30 20 30");
  const Bytes container = Cat({Bytes{0x30}, Length(containerForm, static_cast<std::uint32_t>(tiles.size()))});
  const Bytes content = Cat({set, container, tiles});
  const Bytes portion = Cat({Bytes{0xa3}, Length(contentForm, static_cast<std::uint32_t>(content.size()))});
  return {Cat({head, portion, set, container, tiles}),
          static_cast<std::uint32_t>(head.size() + portion.size() + set.size() + container.size())};
}

}  // namespace cals_test
