// The short-file rule: the smallest header's size, and the first token of a text header's first record.
// SPDX-License-Identifier: MIT
#include "cals/short_files.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "binary_g4/binary_g4_layout.h"
#include "cals/cals_header_keys.h"

namespace Orbimatix::Kernel::Codecs {
namespace {

constexpr std::uint8_t kDocumentProfileStart = 0xA0;

// Every token the header reader takes as a record's key, skipped ones included.
bool IsHeaderKey(const std::string& token) {
  const auto in = [&](const auto& keys) { return std::find(keys.begin(), keys.end(), token) != keys.end(); };
  return in(CalsHeaderKeys) || in(kSkippedKeys) || token == kAltRdensity || token == kAltDtype;
}

// The first token, in lower case; carriage returns separate tokens as the
// repaired view of a header makes them spaces.
std::string FirstToken(std::span<const std::uint8_t> head) {
  const auto separates = [](std::uint8_t c) { return IsCalsDelimiter(c) || c == '\r'; };
  std::size_t at = 0;
  while (at < head.size() && separates(head[at])) ++at;
  std::string token;
  for (; at < head.size() && head[at] != 0 && !separates(head[at]); ++at)
    token += static_cast<char>(std::tolower(head[at]));
  return token;
}

}  // namespace

bool IsOfNoCodecFormat(Status refused, std::int64_t size, std::span<const std::uint8_t> head) {
  if (refused == status::kSuccess || size < 0) return false;
  if (size < kBinaryG4HeaderSize) return true;
  if (refused != status::kReadFailed || size >= static_cast<std::int64_t>(kCalsRecordSize)) return false;
  return !head.empty() && head[0] != kDocumentProfileStart && !IsHeaderKey(FirstToken(head));
}

}  // namespace Orbimatix::Kernel::Codecs
