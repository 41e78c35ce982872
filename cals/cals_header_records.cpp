// Splitting header records into key and value text, and checking values a writer is given.
// SPDX-License-Identifier: MIT
#include "cals/cals_header_records.h"

#include <algorithm>
#include <cstring>

#include "host/stream.h"

namespace Orbimatix::Kernel::Codecs {

namespace {

// Turns 128-byte header records into key and value strings and, in the other direction, checks
// host values and lays them out as records. Both parsing entry points, one over bytes in memory
// and one over a stream, go through SplitRecord, so they agree on where a key ends and a value
// begins. Parsed records are not validated. Values held by a CalsRecordValues have passed
// CheckCalsRecordValue, because Set stores nothing else and FromRecords goes through Set.
CalsHeaderRecord SplitRecord(const std::uint8_t* record) {
  const void* nul = std::memchr(record, 0, kCalsRecordSize);
  const std::size_t end =
      nul == nullptr ? kCalsRecordSize : static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - record);
  const std::string_view text(reinterpret_cast<const char*>(record), end);
  std::size_t pos = 0;
  while (pos < end && IsCalsDelimiter(static_cast<unsigned char>(text[pos]))) ++pos;
  const std::size_t keyStart = pos;
  while (pos < end && !IsCalsDelimiter(static_cast<unsigned char>(text[pos]))) ++pos;
  CalsHeaderRecord out;
  out.key = std::string(text.substr(keyStart, pos - keyStart));
  while (pos < end && IsCalsDelimiter(static_cast<unsigned char>(text[pos]))) ++pos;
  // strchr also matches a NUL, but the text was cut at the first NUL, so just the four listed
  // bytes are trimmed. Stopping at pos gives a key with nothing after it an empty value.
  std::size_t valueEnd = end;
  while (valueEnd > pos && std::strchr(" \t\n\r", text[valueEnd - 1]) != nullptr) --valueEnd;
  out.value = std::string(text.substr(pos, valueEnd - pos));
  return out;
}

CalsRecordResult Refuse(std::string message) { return {status::kBadParameter, std::move(message)}; }

}  // namespace

CalsHeaderRecords ParseCalsHeaderRecords(std::span<const std::uint8_t> header) {
  CalsHeaderRecords records;
  // A record must fit whole: 300 bytes fill records 0 and 1, and the last 44 bytes are ignored.
  for (std::size_t r = 0; r < records.size() && (r + 1) * kCalsRecordSize <= header.size(); ++r)
    records[r] = SplitRecord(header.data() + r * kCalsRecordSize);
  return records;
}

Status ReadCalsHeaderRecords(KernelCodecsRedirects& redirects, Stream* stream, CalsHeaderRecords& records) {
  // Cleared first, so an early return leaves no records from a previous call.
  records = CalsHeaderRecords{};
  std::uint8_t record[kCalsRecordSize];
  redirects.Seek(stream, 0, kSeekBegin);
  for (std::size_t r = 0; r < records.size(); ++r) {
    if (redirects.Read(stream, record, kCalsRecordSize) != kCalsRecordSize) return status::kReadFailed;
    // Tested after the full read, so a file under 128 bytes gives kReadFailed even when it begins
    // with 0xA0.
    if (r == 0 && record[0] == 0xA0) return status::kNotThisFormat;  // document profile, no text header
    records[r] = SplitRecord(record);
  }
  return status::kSuccess;
}

std::optional<std::string> FindCalsRecord(const CalsHeaderRecords& records, std::string_view key) {
  const auto last = std::find_if(records.rbegin(), records.rend(), [key](const auto& r) { return r.key == key; });
  if (last == records.rend()) return std::nullopt;
  return last->value;
}

std::string CalsSettableKeyList() {
  std::string keys;
  for (std::string_view k : kCalsSettableKeys) keys += (keys.empty() ? "" : ", ") + std::string(k);
  return keys;
}

std::optional<std::size_t> SettableRecordIndex(std::string_view key) {
  const auto found = std::find(kCalsSettableKeys.begin(), kCalsSettableKeys.end(), key);
  if (found == kCalsSettableKeys.end()) return std::nullopt;
  // Indexes kCalsSettableKeys and values_, not the header records: "notes" gives 6, while its
  // record is at index 10.
  return static_cast<std::size_t>(found - kCalsSettableKeys.begin());
}

CalsRecordResult CheckCalsRecordValue(std::string_view key, std::string_view value) {
  if (!SettableRecordIndex(key)) {
    return Refuse("'" + std::string(key) + "' is not a settable header record (one of " + CalsSettableKeyList() +
                  ")");
  }
  if (value.empty()) return Refuse(std::string(key) + ": the value is empty");
  // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
  // unsigned, they fail the second.
  for (const char c : value)
    if (c < 0x20 || c > 0x7E)
      return Refuse(std::string(key) + ": the value holds a byte that is not printable 7-bit ASCII");
  // For "notes" this is 128 - 5 - 2 = 121. The key was checked above, so the subtraction cannot
  // wrap.
  const std::size_t room = kCalsRecordSize - key.size() - 2;  // "key: "
  if (value.size() > room)
    return Refuse(std::string(key) + ": the value has " + std::to_string(value.size()) +
                  " characters, the record holds " + std::to_string(room));
  if (value.front() == ' ' || value.front() == ',' || value.front() == ':' || value.front() == ';')
    return Refuse(std::string(key) + ": the value may not begin with a space, comma, colon or semicolon");
  if (value.back() == ' ') return Refuse(std::string(key) + ": the value may not end with a space");
  return {};
}

CalsRecordResult CalsRecordValues::Set(std::string_view key, std::string_view value) {
  CalsRecordResult checked = CheckCalsRecordValue(key, value);
  // The index cannot be empty once the check has accepted the key. A refused value leaves the
  // earlier one in place.
  if (checked.ok()) values_[*SettableRecordIndex(key)] = std::string(value);
  return checked;
}

bool CalsRecordValues::Empty() const {
  return std::none_of(values_.begin(), values_.end(), [](const auto& v) { return v.has_value(); });
}

void CalsRecordValues::Overlay(const CalsRecordValues& over) {
  for (std::size_t i = 0; i < values_.size(); ++i)
    if (over.values_[i]) values_[i] = over.values_[i];
}

CalsRecordValues CalsRecordValues::FromRecords(const CalsHeaderRecords& records, std::vector<std::string>* refused) {
  CalsRecordValues values;
  for (std::string_view key : kCalsSettableKeys) {
    const auto found = FindCalsRecord(records, key);
    // An absent key is skipped silently, but a key present with an empty value goes on to Set and
    // is reported as refused.
    if (!found) continue;
    const CalsRecordResult set = values.Set(key, *found);
    if (!set.ok() && refused != nullptr) refused->push_back(set.message);
  }
  return values;
}

std::array<char, kCalsRecordSize> FormatCalsRecord(std::string_view key, std::string_view value) {
  std::array<char, kCalsRecordSize> record;
  record.fill(' ');
  std::string text = std::string(key) + ": " + std::string(value);
  // Text beyond 128 characters is cut here; values that passed CheckCalsRecordValue fit exactly or
  // with padding.
  std::copy_n(text.begin(), std::min(text.size(), record.size()), record.begin());
  return record;
}

}  // namespace Orbimatix::Kernel::Codecs
