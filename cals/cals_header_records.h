// All text records of a CALS header as found, and the values a host may write into the identification records.
// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cals/cals_header_keys.h"
#include "host/redirects.h"
#include "host/status.h"

namespace Orbimatix::Kernel::Codecs {

// One of records 1 to 11 as found: its first token, and the text after the
// key with the delimiters that follow the key skipped and trailing white
// space (space, tab, line feed, carriage return) trimmed ("srcdocid: AB-12
// rev 3" gives "srcdocid" and "AB-12 rev 3"). The text ends at the
// record's first NUL. A blank record has both empty. Bytes are kept as they
// are, whatever they hold.
struct CalsHeaderRecord {
  std::string key;
  std::string value;
};

// Records 1 to 11 in file order (record n at index n - 1).
using CalsHeaderRecords = std::array<CalsHeaderRecord, kCalsRecordsRead>;

// Splits the first 1408 bytes of a text header into records; fewer bytes
// give the records they hold completely, the rest stay blank.
CalsHeaderRecords ParseCalsHeaderRecords(std::span<const std::uint8_t> header);

// Reads records 1 to 11 from offset 0 of `stream`, one 128-byte read each,
// through `redirects` (which this does not close). Returns 1; -9 when the
// file begins with 0xA0 (a tiled file without a text header: no records);
// -7 when a record cannot be read whole (the records before it are filled).
Status ReadCalsHeaderRecords(KernelCodecsRedirects& redirects, Stream* stream, CalsHeaderRecords& records);

// The value of the last record with `key` (a repeated key counts as read
// last, as the header reader takes it), or nothing.
std::optional<std::string> FindCalsRecord(const CalsHeaderRecords& records, std::string_view key);

// The seven keys a writer may give a value: the identification records 1 to
// 6 and the notes record 11, in record order. The others (rtype, rorient,
// rpelcnt, rdensty) are the codec's to write from the bitmap.
inline constexpr std::array<std::size_t, 7> kCalsSettableRecords = {0, 1, 2, 3, 4, 5, 10};
inline constexpr std::array<std::string_view, 7> kCalsSettableKeys = {
    CalsHeaderKeys[0], CalsHeaderKeys[1], CalsHeaderKeys[2], CalsHeaderKeys[3],
    CalsHeaderKeys[4], CalsHeaderKeys[5], CalsHeaderKeys[10]};

// "srcdocid, dstdocid, txtfilid, figid, srcgph, doccls, notes"
std::string CalsSettableKeyList();

// The record index (0 to 10) of a settable key, or nothing for any other key.
std::optional<std::size_t> SettableRecordIndex(std::string_view key);

// A status and, on failure, why; `ok()` when status is 1.
struct CalsRecordResult {
  Status status = status::kSuccess;
  std::string message;
  bool ok() const { return status == status::kSuccess; }
};

// Whether `value` may be written as the record of `key`: the key is one of
// the seven settable keys; the value is printable 7-bit ASCII (0x20 to
// 0x7E), not empty, and "key: value" fits the 128-byte record. So that a
// value reads back exactly as given, it may not begin with a space, comma,
// colon or semicolon (the reader skips those after the key) nor end with a
// space (records are padded with spaces). Failure is -13 with the reason.
CalsRecordResult CheckCalsRecordValue(std::string_view key, std::string_view value);

// Values for the settable records; a record without one keeps what the
// codec writes (NONE, or UNCLASS for doccls).
class CalsRecordValues {
 public:
  // Checks as CheckCalsRecordValue and stores the value on success.
  CalsRecordResult Set(std::string_view key, std::string_view value);
  // The value given for a settable key, if any.
  const std::optional<std::string>& Get(std::size_t settableIndex) const { return values_[settableIndex]; }
  bool Empty() const;
  // Takes every value `over` holds, keeping the others.
  void Overlay(const CalsRecordValues& over);

  // The settable records of a source header whose values pass
  // CheckCalsRecordValue (the codec's own NONE and UNCLASS included, which
  // are the defaults anyway). Records that do not pass are left out; with
  // `refused`, the reason for each ("notes: the value holds ...") is added.
  static CalsRecordValues FromRecords(const CalsHeaderRecords& records, std::vector<std::string>* refused = nullptr);

 private:
  std::array<std::optional<std::string>, kCalsSettableKeys.size()> values_;
};

// The 128 bytes of record "key: value", padded with spaces.
std::array<char, kCalsRecordSize> FormatCalsRecord(std::string_view key, std::string_view value);

}  // namespace Orbimatix::Kernel::Codecs
