// The record-to-tag mapping of TIFF output.
// SPDX-License-Identifier: MIT
#include "tools/record_mapping.h"

namespace cals_tool {

using Orbimatix::Kernel::Codecs::CalsRecordValues;
using Orbimatix::Kernel::Codecs::kCalsSettableKeys;
using Orbimatix::Kernel::Codecs::SettableRecordIndex;

namespace {

std::string ValueOf(const CalsRecordValues& records, std::string_view key) {
  return records.Get(*SettableRecordIndex(key)).value_or("");
}

// "key: value" of every record given, in record order, joined by `separator`.
std::string Listed(const CalsRecordValues& records, const char* separator) {
  std::string out;
  for (std::size_t i = 0; i < kCalsSettableKeys.size(); ++i)
    if (const auto& value = records.Get(i))
      out += (out.empty() ? "" : separator) + std::string(kCalsSettableKeys[i]) + ": " + *value;
  return out;
}

}  // namespace

TiffPageText TiffTextOf(const CalsRecordValues& records) {
  return {ValueOf(records, "srcdocid"), ValueOf(records, "figid"), Listed(records, "\n")};
}

PdfRecordText PdfTextOf(const CalsRecordValues& records) {
  return {ValueOf(records, "srcdocid"), ValueOf(records, "notes"), Listed(records, "; ")};
}

}  // namespace cals_tool
