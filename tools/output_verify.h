// --verify: each written output read back before it is renamed, its pixels compared with what was meant to be written.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "host/bitmap.h"
#include "tools/codec_module.h"
#include "tools/pending_output.h"

namespace cals_tool {

struct FileKindRow;

// A page as whoever opens the file sees it: turned by the orientation the
// file records (CALS, TIFF), as stored for kinds that record none.
using ShownPage = Orbimatix::Kernel::BitmapHandle;

struct ReadBackRequest {
  const FileKindRow& kind;
  const CodecModule& codec;
  const PendingOutput& out;  // the complete temporary, not yet renamed
};

// The readers of the written kinds, each a row's readBack: the codec's
// fltLoad through the temporary's descriptor, our PBM, PNG and TIFF readers,
// and for PDF the image of each page decoded by the codec's fax coder (the last
// three in the formats module, library_formats.h).
std::vector<ShownPage> ReadBackThroughCodec(const ReadBackRequest& request);
std::vector<ShownPage> ReadBackPnm(const ReadBackRequest& request);
std::vector<ShownPage> ReadBackPng(const ReadBackRequest& request);
std::vector<ShownPage> ReadBackTiff(const ReadBackRequest& request);
std::vector<ShownPage> ReadBackPdf(const ReadBackRequest& request);

// How the laid-out rows of a page are shown, by the kind's rule: turned by
// `viewPerspective` where the kind records it.
ShownPage ShownAsWritten(const FileKindRow& kind, Orbimatix::Kernel::BitmapHandle laidOut, int viewPerspective);

// Reads the output back by its row and compares page by page. Throws
// ToolError "verify: ..." at the first difference; a page read back wider
// than meant may differ only by white columns (whole-byte widths).
void VerifyOutput(const ReadBackRequest& request, const std::vector<ShownPage>& expected);

// "/proc/self/fd/N" for the temporary, for readers that open by name.
std::string DescriptorPath(const PendingOutput& out);

}  // namespace cals_tool
