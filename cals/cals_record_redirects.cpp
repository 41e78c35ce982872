// The Write wrapper that swaps the codec's NONE records for the values a host gives.
// SPDX-License-Identifier: MIT
#include "cals/cals_record_redirects.h"

#include <cstring>
#include <memory>

#include "host/stream.h"

namespace Orbimatix::Kernel::Codecs {

namespace {

// The record of `values` that replaces a 128-byte write at `position`
// holding `bytes`, or null when the write is passed on as it is.
const std::array<char, kCalsRecordSize>* Replacement(
    const std::array<std::optional<std::array<char, kCalsRecordSize>>, kCalsSettableKeys.size()>& records,
    std::int64_t position, const void* bytes) {
  for (std::size_t i = 0; i < kCalsSettableKeys.size(); ++i) {
    if (!records[i] || position != static_cast<std::int64_t>(kCalsSettableRecords[i] * kCalsRecordSize)) continue;
    const std::string_view key = kCalsSettableKeys[i];
    const char* text = static_cast<const char*>(bytes);
    if (std::memcmp(text, key.data(), key.size()) == 0 && text[key.size()] == ':') return &*records[i];
  }
  return nullptr;
}

}  // namespace

KernelCodecsRedirects WithCalsRecords(const KernelCodecsRedirects& base, const CalsRecordValues& values) {
  using Records = std::array<std::optional<std::array<char, kCalsRecordSize>>, kCalsSettableKeys.size()>;
  auto records = std::make_shared<Records>();
  for (std::size_t i = 0; i < kCalsSettableKeys.size(); ++i)
    if (const auto& value = values.Get(i)) (*records)[i] = FormatCalsRecord(kCalsSettableKeys[i], *value);

  KernelCodecsRedirects table = base;
  table.Write = [write = base.Write, seek = base.Seek, records](Stream* stream, const void* buffer,
                                                                std::int32_t count) -> std::uint32_t {
    if (count == static_cast<std::int32_t>(kCalsRecordSize) && buffer != nullptr)
      if (const auto* record = Replacement(*records, seek(stream, 0, kSeekCurrent), buffer))
        return write(stream, record->data(), count);
    return write(stream, buffer, count);
  };
  return table;
}

}  // namespace Orbimatix::Kernel::Codecs
