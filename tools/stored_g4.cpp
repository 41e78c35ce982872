// Bounded reading of stored G4 data, the EOFB test on its last bytes, and the test that it holds the image only.
// SPDX-License-Identifier: MIT
#include "tools/stored_g4.h"

#include <algorithm>

#include "faxcoder/g4/g4.h"
#include "tools/file_bytes.h"

namespace cals_tool {

bool EndsWithEofb(const std::vector<std::uint8_t>& data, std::size_t end) {
  while (end > 0 && data[end - 1] == 0) --end;
  if (end < 3) return false;
  std::uint32_t last = 0;
  for (std::size_t i = end >= 4 ? end - 4 : 0; i < end; ++i) last = last << 8 | data[i];
  int padding = 0;
  while ((last >> padding & 1) == 0) ++padding;  // the last byte is not 0
  return padding < 8 && (last >> padding & 0xFFFFFF) == 0x001001;
}

std::span<const std::uint8_t> EofbEndedCoding(const std::vector<std::uint8_t>& data) {
  if (!EndsWithEofb(data, data.size())) return {};
  std::size_t end = data.size();
  while (data[end - 1] == 0) --end;  // the EOFB's last byte is not 0
  return {data.data(), end};
}

std::vector<std::uint8_t> OnlyTheImage(std::vector<std::uint8_t> data,
                                       const Orbimatix::Kernel::Codecs::G4CodingExtent& extent) {
  if (!extent.known || extent.bytes > data.size() ||
      !std::all_of(data.begin() + static_cast<std::ptrdiff_t>(extent.bytes), data.end(),
                   [](std::uint8_t b) { return b == 0; }))
    return {};
  return data;
}

std::vector<std::uint8_t> ReadStoredG4(const std::string& path, std::size_t offset, std::int32_t width,
                                       std::int32_t height) {
  const std::uint64_t most = g4::MostCodedBytes(static_cast<std::uint64_t>(std::max(width, 0)),
                                                static_cast<std::uint64_t>(std::max(height, 0)));
  std::vector<std::uint8_t> data =
      ReadFileRange(path, offset, static_cast<std::size_t>(std::min<std::uint64_t>(most, SIZE_MAX)));
  if (EndsWithEofb(data, data.size()))
    while (!data.empty() && data.back() == 0) data.pop_back();
  return data;
}

}  // namespace cals_tool
