// Where the CALS header records go in outputs that are not CALS: TIFF text tags and PDF metadata.
// SPDX-License-Identifier: MIT
#pragma once

#include "cals/cals_header_records.h"
#include "tools/tiff_io.h"

namespace cals_tool {

// TIFF: DocumentName holds srcdocid, PageName figid, and ImageDescription
// every record given, one "key: value" line each in record order, so that
// none is lost. Records not given leave their tag out.
TiffPageText TiffTextOf(const Orbimatix::Kernel::Codecs::CalsRecordValues& records);

// PDF: the document information /Title holds srcdocid, /Subject notes and
// /Keywords every record given as "key: value" joined by "; "; the XMP
// metadata of a PDF/A file the same as dc:title, dc:description and
// pdf:Keywords.
struct PdfRecordText {
  std::string title, subject, keywords;
};
PdfRecordText PdfTextOf(const Orbimatix::Kernel::Codecs::CalsRecordValues& records);

}  // namespace cals_tool
