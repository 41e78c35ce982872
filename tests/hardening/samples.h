// The small files the hardening tests damage and replay: one of each form, saved by the codec, or why it is missing.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/common/sample_files.h"

namespace cals_hardening {

using cals_fuzz::Bytes;

enum class Form { Type1, Type2Header, Type2Bare, Type2VariantB, BinaryG4 };

inline const char* FormName(Form f) {
  switch (f) {
    case Form::Type1: return "Type1";
    case Form::Type2Header: return "Type2Header";
    case Form::Type2Bare: return "Type2Bare";
    case Form::Type2VariantB: return "Type2VariantB";
    case Form::BinaryG4: return "BinaryG4";
  }
  return "?";
}

inline void PrintTo(Form f, std::ostream* os) { *os << FormName(f); }

inline std::int32_t FormatOf(Form f) {
  switch (f) {
    case Form::Type1: return cals_fuzz::kFormatType1;
    case Form::BinaryG4: return cals_fuzz::kFormatBinaryG4;
    default: return cals_fuzz::kFormatType2;
  }
}

inline constexpr Form kAllForms[] = {Form::Type1, Form::Type2Header, Form::Type2Bare, Form::Type2VariantB,
                                     Form::BinaryG4};

struct Sample {
  Bytes bytes;         // empty when the form is not available
  std::string reason;  // why not: the save's status
};

// A file of `form` holding a width x height pattern. The patterned corner
// keeps every tile a few hundred bytes long, as the tiled readers need
// (a 256-byte window from the content portion on).
inline Sample MakeSample(Form form, std::int32_t width, std::int32_t height, std::uint32_t seed = 1) {
  cals_fuzz::Codec codec;
  cals_fuzz::BitmapHandle bitmap = cals_fuzz::PatternBitmap(width, height, seed);
  const cals_fuzz::Saved saved = cals_fuzz::SaveToBytes(codec, bitmap, FormatOf(form));
  if (saved.status != 1)
    return {{}, "format " + std::to_string(FormatOf(form)) + " cannot be saved (save returned " +
                    std::to_string(saved.status) + "; -357: no fax coder)"};
  switch (form) {
    case Form::Type2Bare: return {cals_fuzz::BareForm(saved.bytes), {}};
    case Form::Type2VariantB: return {cals_fuzz::VariantB(saved.bytes), {}};
    default: return {saved.bytes, {}};
  }
}

// Where the structure of a file lies, as opposed to coded pixels: the text
// header's keys and values, the ODA stream up to the first tile and every
// tile header, the binary header and its directory.
inline std::vector<std::size_t> StructuralPositions(Form form, const Bytes& b) {
  std::vector<std::size_t> at;
  auto range = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to && i < b.size(); ++i) at.push_back(i);
  };
  const bool textHeader = form != Form::Type2Bare && form != Form::BinaryG4;
  if (textHeader) {
    for (std::size_t r = 0; r < 11; ++r) range(r * 128, r * 128 + 24);  // key, colon, value
    range(11 * 128, 11 * 128 + 4);  // a record never read
  }
  std::size_t oda = form == Form::Type2Bare ? 0 : cals_fuzz::kOdaStart;
  switch (form) {
    case Form::Type1: range(2048, 2056); break;  // start of the coded image
    case Form::BinaryG4: {
      if (b.size() < 41) break;
      const std::size_t data = cals_fuzz::BigEndian32(b, 8);
      range(0, data);
      range(data, data + 4);
      break;
    }
    default: {
      // Up to the first tile header, then each tile header (04 84 size).
      std::size_t tile;
      if (form == Form::Type2VariantB) {
        tile = oda + 5 + (cals_fuzz::kOdaContentPortion - cals_fuzz::kOdaDescriptors) + 6 + 2 + b[oda + 5 + 56 + 7] + 6;
      } else {
        const std::uint32_t t = cals_fuzz::BigEndian32(b, oda + cals_fuzz::kOdaTileTypeLength) / 3;
        tile = oda + cals_fuzz::kOdaTileTypes + 3 * t + 6;
      }
      range(oda, tile);
      while (tile + 6 <= b.size() && b[tile] == 0x04 && b[tile + 1] == 0x84) {
        range(tile, tile + 6);
        tile += 6 + cals_fuzz::BigEndian32(b, tile + 2);
      }
    }
  }
  return at;
}

}  // namespace cals_hardening
