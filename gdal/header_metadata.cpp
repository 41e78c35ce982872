// Header records to metadata items and back: upper-case item names over the record keys, escaping of unprintable bytes.
// SPDX-License-Identifier: MIT
#include "gdal/header_metadata.h"

#include <cpl_string.h>

#include <cctype>

namespace cals_gdal {

namespace C = Orbimatix::Kernel::Codecs;

namespace {

// Carries CALS header records between files and GDAL metadata in both directions. On reading,
// DescribeHeaderRecords publishes the parsed records in two domains; on saving,
// RecordValuesForSave gathers values from the source's items and then from the creation options.
// Both paths and the option list build their item names from kCalsSettableKeys through Upper, so a
// name published on reading is the one looked up on saving.
std::string Upper(std::string_view key) {
  std::string name(key);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// The backslash is escaped as well, so it cannot be mistaken for the start of an escape: a line
// feed becomes \x0A and a backslash \x5C.
std::string Printable(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c <= 0x7E && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += CPLSPrintf("\\x%02X", c);
    }
  }
  return out;
}

}  // namespace

void DescribeHeaderRecords(GDALDataset& dataset, C::KernelCodecsRedirects& redirects,
                           Orbimatix::Kernel::Stream* stream) {
  C::CalsHeaderRecords records;
  if (C::ReadCalsHeaderRecords(redirects, stream, records) != Orbimatix::Kernel::status::kSuccess) return;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i].key.empty()) continue;
    // The number is the record's position, so skipped blanks leave gaps: with record 3 empty, the
    // fourth is still RECORD_04.
    dataset.SetMetadataItem(CPLSPrintf("RECORD_%02d", static_cast<int>(i + 1)),
                            Printable(records[i].key + ": " + records[i].value).c_str(), kHeaderDomain);
  }
  for (std::string_view key : C::kCalsSettableKeys)
    if (const auto value = C::FindCalsRecord(records, key))
      dataset.SetMetadataItem(Upper(key).c_str(), Printable(*value).c_str());
}

C::CalsRecordValues RecordValuesForSave(GDALDataset& source, char** options, std::string& why) {
  C::CalsRecordValues values;
  for (std::string_view key : C::kCalsSettableKeys) {
    const std::string name = Upper(key);
    if (const char* carried = source.GetMetadataItem(name.c_str()); carried != nullptr) {
      if (const C::CalsRecordResult set = values.Set(key, carried); !set.ok())
        CPLError(CE_Warning, CPLE_AppDefined, "the source's %s is not carried over: %s", name.c_str(),
                 set.message.c_str());
    }
    if (const char* given = CSLFetchNameValue(options, name.c_str()); given != nullptr) {
      if (const C::CalsRecordResult set = values.Set(key, given); !set.ok()) {
        why = "the creation option " + name + " is refused: " + set.message;
        // The values are incomplete here, so the caller must test `why` before using them. Nothing
        // in this function clears `why`, so it has to be empty on entry.
        return values;
      }
    }
  }
  return values;
}

bool OptionsSetRecords(char** options) {
  for (std::string_view key : C::kCalsSettableKeys)
    if (CSLFetchNameValue(options, Upper(key).c_str()) != nullptr) return true;
  return false;
}

std::string RecordCreationOptions() {
  std::string xml;
  for (std::string_view key : C::kCalsSettableKeys)
    xml += "<Option name='" + Upper(key) + "' type='string' description='CALS header record " + std::string(key) +
           " (default: the source&apos;s " + Upper(key) + " item, else the codec&apos;s default)'/>";
  return xml;
}

}  // namespace cals_gdal
