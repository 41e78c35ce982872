// Small valid files of every form: a patterned bitmap saved as 50, 129 or 130, and bare and variant-B tiled rewrites.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "fuzz/common/codec_requests.h"
#include "host/formats.h"

namespace cals_fuzz {

inline constexpr std::int32_t kFormatType1 = Orbimatix::Kernel::formats::kCalsType1;
inline constexpr std::int32_t kFormatBinaryG4 = Orbimatix::Kernel::formats::kBinaryG4;
inline constexpr std::int32_t kFormatType2 = Orbimatix::Kernel::formats::kCalsType2;

// Where the ODA stream of a header-form Type 2 file begins, and the fixed
// offsets inside it as the writer lays them out.
inline constexpr std::size_t kOdaStart = 2048;
inline constexpr std::size_t kOdaDescriptors = 237;     // first layout object descriptor
inline constexpr std::size_t kOdaContentPortion = 293;  // A3 84 P3..P0
inline constexpr std::size_t kOdaTileTypeLength = 357;  // K3..K0 = 3t
inline constexpr std::size_t kOdaTileTypes = 361;       // tile-type entries, then the container

// A bitmap with stripes, a diagonal and a block of noise in the top left
// corner, so that every tile codes to a few hundred bytes at least.
inline BitmapHandle PatternBitmap(std::int32_t width, std::int32_t height, std::uint32_t seed = 1,
                                  std::int32_t dpi = 300, std::int32_t viewPerspective = 1) {
  BitmapHandle b;
  if (b.Allocate(width, height, 1) != 1) return b;
  b.XResolution = b.YResolution = dpi;
  b.ViewPerspective = viewPerspective;
  std::uint32_t noise = seed * 2654435761u + 12345u;
  for (std::int32_t y = 0; y < height; ++y) {
    std::uint8_t* row = b.Row(y);
    for (std::int32_t x = 0; x < width; ++x) {
      bool black = ((x / 9 + y / 13 + static_cast<std::int32_t>(seed)) % 5) == 0 || x == y || x + 1 == y;
      if (x < 48 && y < 48) {
        noise = noise * 1664525u + 1013904223u;
        black = (noise >> 27) & 1;
      }
      if (black) row[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
    }
  }
  return b;
}

// The bytes of `bitmap` saved in `format`; the save's status when it fails.
struct Saved {
  std::int32_t status = 0;
  Bytes bytes;
};
inline Saved SaveToBytes(Codec& codec, BitmapHandle& bitmap, std::int32_t format) {
  MemoryFiles files;
  auto io = files.Redirects();
  Saved out;
  out.status = Save(codec, io, "sample", bitmap, format);
  out.bytes = files.Get("sample");
  return out;
}

inline std::uint32_t BigEndian32(const Bytes& b, std::size_t at) { return Orbimatix::Kernel::Codecs::LoadBe32(&b[at]); }
inline void PutBigEndian32(Bytes& b, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The tile count of a header-form file as its writer recorded it (the
// tile-type list holds 3 bytes a tile); nothing when the file is too short.
inline std::optional<std::uint32_t> WrittenTileCount(const Bytes& headerForm) {
  if (headerForm.size() < kOdaStart + kOdaTileTypes) return std::nullopt;
  return BigEndian32(headerForm, kOdaStart + kOdaTileTypeLength) / 3;
}

// The ODA stream alone: the file then starts with its document profile.
inline Bytes BareForm(const Bytes& headerForm) {
  if (headerForm.size() <= kOdaStart) return {};
  return Bytes(headerForm.begin() + kOdaStart, headerForm.end());
}

// Variant B of a header-form file: a profile with a short-form length, the
// same layout descriptors, then a content portion whose first element is a
// short SET followed directly by the tile container and the same tiles.
inline Bytes VariantB(const Bytes& headerForm) {
  const auto tiles = WrittenTileCount(headerForm);
  if (!tiles) return {};
  const std::size_t firstTile = kOdaStart + kOdaTileTypes + 3 * *tiles + 6;
  if (headerForm.size() < firstTile) return {};
  Bytes out(headerForm.begin(), headerForm.begin() + kOdaStart);
  for (std::uint8_t b : {0xA0, 0x03, 0x81, 0x01, 0x31}) out.push_back(b);
  out.insert(out.end(), headerForm.begin() + kOdaStart + kOdaDescriptors,
             headerForm.begin() + kOdaStart + kOdaContentPortion);
  const Bytes set = {0x31, 0x06, 0x80, 0x01, 0x00, 0x80, 0x01, 0x00};
  const std::uint32_t tileBytes = static_cast<std::uint32_t>(headerForm.size() - firstTile);
  out.push_back(0xA3);
  out.push_back(0x84);
  PutBigEndian32(out, static_cast<std::uint32_t>(set.size()) + 6 + tileBytes);
  out.insert(out.end(), set.begin(), set.end());
  out.push_back(0x30);
  out.push_back(0x84);
  PutBigEndian32(out, tileBytes);
  out.insert(out.end(), headerForm.begin() + static_cast<std::ptrdiff_t>(firstTile), headerForm.end());
  return out;
}

// One small file of each form, named for the seed corpus and the sweeps.
struct SampleFile {
  std::string name;
  std::int32_t format;  // what identify reports for it
  Bytes bytes;
};

// Every form whose format is built in; a format whose save fails (not
// built yet, or no fax coder) contributes nothing. `width` x `height` sets
// the image size of all of them.
inline std::vector<SampleFile> SampleFiles(Codec& codec, std::int32_t width, std::int32_t height,
                                           std::uint32_t seed = 1) {
  std::vector<SampleFile> out;
  BitmapHandle bitmap = PatternBitmap(width, height, seed);
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  Saved t1 = SaveToBytes(codec, bitmap, kFormatType1);
  if (t1.status == 1) out.push_back({"type1-" + size, kFormatType1, t1.bytes});
  Saved t2 = SaveToBytes(codec, bitmap, kFormatType2);
  if (t2.status == 1) {
    out.push_back({"type2-header-" + size, kFormatType2, t2.bytes});
    out.push_back({"type2-bare-" + size, kFormatType2, BareForm(t2.bytes)});
    out.push_back({"type2-variantb-" + size, kFormatType2, VariantB(t2.bytes)});
  }
  Saved g4 = SaveToBytes(codec, bitmap, kFormatBinaryG4);
  if (g4.status == 1) out.push_back({"binaryg4-" + size, kFormatBinaryG4, g4.bytes});
  return out;
}

}  // namespace cals_fuzz
