// The writers of the file-kind table: the codec's fltSave for its formats, our PBM, PNG and TIFF writers.
#pragma once

#include "tools/file_kind.h"

namespace cals_tool {

// fltSave of the bitmap as the kind's host format into the pending output,
// through a table that fails a stream that could not be written or synced.
void WriteThroughCodec(const WriteRequest& request);
void WritePbmTarget(const WriteRequest& request);
void WritePngTarget(const WriteRequest& request);
void WriteTiffTarget(const WriteRequest& request);

}  // namespace cals_tool
