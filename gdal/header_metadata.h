// CALS header records as GDAL metadata: read from a file, and taken from creation options or a source for a save.
// SPDX-License-Identifier: MIT
#pragma once

#include <gdal_priv.h>

#include <string>

#include "cals/cals_header_records.h"
#include "host/redirects.h"

namespace cals_gdal {

// The metadata domain holding every non-blank record 1 to 11 as found,
// RECORD_01 to RECORD_11 = "key: value".
inline constexpr char kHeaderDomain[] = "CALS_HEADER";

// Reads the records of a CALS file with a text header from `stream` and
// puts them on `dataset`: the seven identification and notes records in the
// default domain under their keys in upper case (SRCDOCID ... NOTES), all
// records in kHeaderDomain. Bytes outside printable ASCII are written as
// \xNN. A file without a text header (a bare Type 2) gets none.
void DescribeHeaderRecords(GDALDataset& dataset, Orbimatix::Kernel::Codecs::KernelCodecsRedirects& redirects,
                           Orbimatix::Kernel::Stream* stream);

// The record values for a CALS save: the source's default-domain items of
// the seven keys (a value the header cannot hold is left out, with a
// warning), then the creation options of the same names, which must be
// valid. Empty `why` on success.
Orbimatix::Kernel::Codecs::CalsRecordValues RecordValuesForSave(GDALDataset& source, char** options,
                                                                std::string& why);

// True when a creation option names one of the seven records.
bool OptionsSetRecords(char** options);

// The seven records as <Option> elements of a creation option list.
std::string RecordCreationOptions();

}  // namespace cals_gdal
