// The writers of the file-kind table: the codec's fltSave for its formats, our PBM, PNG and multi-page TIFF writers.
// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "tools/file_kind.h"

namespace cals_tool {

// fltSave of the page as the kind's host format into the pending output,
// through a table that fails a stream that could not be written or synced
// and that writes the page's header records in place of NONE.
std::unique_ptr<PageWriter> OpenCodecTarget(const OpenRequest& request);
std::unique_ptr<PageWriter> OpenPbmTarget(const OpenRequest& request);
std::unique_ptr<PageWriter> OpenPngTarget(const OpenRequest& request);
// Every page a Group 4 directory; the records as text tags (TiffTextOf).
std::unique_ptr<PageWriter> OpenTiffTarget(const OpenRequest& request);
// Every page an upright G4 image mask: the G4 data of an upright Type 1
// source as it is, anything else coded by the codec's fax coder.
std::unique_ptr<PageWriter> OpenPdfTarget(const OpenRequest& request);

}  // namespace cals_tool
