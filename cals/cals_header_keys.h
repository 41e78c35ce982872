// The keys, alternate keys and delimiters of the 2048-byte CALS text header.
// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace Orbimatix::Kernel::Codecs {

// Sixteen records of 128 bytes; the reader examines records 1 to 11 only.
inline constexpr std::size_t kCalsRecordSize = 128;
inline constexpr std::size_t kCalsRecordCount = 16;
inline constexpr std::size_t kCalsHeaderSize = kCalsRecordSize * kCalsRecordCount;  // 2048
inline constexpr std::size_t kCalsRecordsRead = 11;

// A key's index is its position; index 11 stands for "not a standard key".
inline constexpr std::array<std::string_view, 11> CalsHeaderKeys = {
    "srcdocid", "dstdocid", "txtfilid", "figid", "srcgph", "doccls",
    "rtype",    "rorient",  "rpelcnt",  "rdensty", "notes"};
inline constexpr int kKeyRtype = 6, kKeyRorient = 7, kKeyRpelcnt = 8, kKeyRdensty = 9, kKeyNotes = 10;
inline constexpr int kKeyUnknown = 11;

// Alternate spellings read as standard keys.
inline constexpr std::string_view kAltRdensity = "rdensity";  // read as rdensty
inline constexpr std::string_view kAltDtype = "dtype";        // read as rtype

// Tokens whose record is skipped wherever they stand. "docls" is the
// misspelling of doccls that GraphicsMagick and older ImageMagick write.
inline constexpr std::array<std::string_view, 9> kSkippedKeys = {
    "srcgrph", "specversion", "moduleid", "txtdocid", "didid", "dstdocis", "txtfileid", "scrgph", "docls"};

// Bytes that separate tokens: space, comma, colon, semicolon, tab, line feed.
// Carriage return is not one of them.
constexpr bool IsCalsDelimiter(unsigned char c) {
  return c == ' ' || c == ',' || c == ':' || c == ';' || c == '\t' || c == '\n';
}

}  // namespace Orbimatix::Kernel::Codecs
