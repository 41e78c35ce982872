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

// Loads the library modules that writing `kind` needs, and reading it back
// with --verify, ahead of the first conversion: a batch does it while its
// inputs are planned, instead of on its first worker while the others wait
// for the loader's lock (some 3 ms for libtiff and the seven it pulls in).
// A module that cannot be loaded is left for the conversions to report.
void LoadWriterLibraries(FileKind kind, bool verify);

}  // namespace cals_tool
