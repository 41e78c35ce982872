// Reading a written temporary back by its kind and comparing it with the pages meant.
// SPDX-License-Identifier: MIT
#include "tools/output_verify.h"

#include "tools/file_kind.h"
#include "tools/guarded_redirects.h"
#include "tools/orientation_ops.h"
#include "tools/pbm_io.h"
#include "tools/library_formats.h"
#include "tools/tool_error.h"

namespace cals_tool {
namespace {

using Orbimatix::Kernel::BitmapHandle;

// Pixels are packed eight to a byte with the leftmost in the high bit, and a set bit is black: x =
// 10 is byte 1, shifted right by 7 - 2 = 5. Neither coordinate is checked against the bitmap.
bool Black(const BitmapHandle& b, std::int32_t x, std::int32_t y) { return (b.Row(y)[x >> 3] >> (7 - (x & 7))) & 1; }

// Empty when `got` shows `meant`, allowing white columns on the right.
std::string Difference(const BitmapHandle& got, const BitmapHandle& meant) {
  // Readers of formats with whole-byte rows may round the width up, so a page meant to be 1001
  // wide passes at 1001 to 1008, while one of 1000 passes only at 1000. The height has no such
  // slack.
  if (got.Height != meant.Height || got.Width < meant.Width || got.Width > (meant.Width + 7) / 8 * 8)
    return "read back as " + std::to_string(got.Width) + " x " + std::to_string(got.Height) + " pixels, not " +
           std::to_string(meant.Width) + " x " + std::to_string(meant.Height);
  // Beyond the meant width the && stops before reading a meant row that has no such column, and
  // the expected pixel is white. A black pixel in the extra columns is therefore a difference too.
  for (std::int32_t y = 0; y < got.Height; ++y)
    for (std::int32_t x = 0; x < got.Width; ++x)
      if (Black(got, x, y) != (x < meant.Width && Black(meant, x, y)))
        return "pixel " + std::to_string(x) + "," + std::to_string(y) + " differs";
  return {};
}

}  // namespace

// The path works only in this process and while the descriptor stays open. On Linux, opening it
// gives a regular file a fresh offset, so a reader starts at the first byte although the writer
// left its own offset at the end.
std::string DescriptorPath(const PendingOutput& out) { return "/proc/self/fd/" + std::to_string(out.Descriptor()); }

std::vector<ShownPage> ReadBackThroughCodec(const ReadBackRequest& request) {
  // The codec gets the temporary's name together with this object's table, so the object has to
  // outlive the Load call.
  GuardedRedirects served(request.out.Descriptor(), request.out.TempName());
  BitmapHandle loaded;
  Orbimatix::Kernel::FILEINFO info;
  const auto status = request.codec.Load(request.out.TempName(), served.Table(), loaded, info);
  if (!Orbimatix::Kernel::Succeeded(status)) throw StatusError(status);
  ClearRowPadding(loaded);
  // A perspective outside 1 to 8 counts as 1, rows shown as stored: 0 or 9 turns nothing.
  const int view = loaded.ViewPerspective >= 1 && loaded.ViewPerspective <= 8 ? loaded.ViewPerspective : 1;
  std::vector<ShownPage> pages;
  // Turned upright here so that it meets the form ShownAsWritten gives the expected page.
  pages.push_back(view == 1 ? std::move(loaded) : UprightFromView(std::move(loaded), view));
  return pages;
}

std::vector<ShownPage> ReadBackPnm(const ReadBackRequest& request) {
  std::vector<ShownPage> pages;
  // No threshold is needed: DecodePnm uses one only for P5 and P6, and WritePbm writes P4.
  pages.push_back(std::move(DecodePnm(DescriptorPath(request.out), std::nullopt).bitmap));
  return pages;
}

std::vector<ShownPage> ReadBackPng(const ReadBackRequest& request) {
  return LoadLibraryFormats(FormatLibrary::Png).readBackPng(request);
}
std::vector<ShownPage> ReadBackTiff(const ReadBackRequest& request) {
  return LoadLibraryFormats(FormatLibrary::Tiff).readBackTiff(request);
}
std::vector<ShownPage> ReadBackPdf(const ReadBackRequest& request) {
  return LoadLibraryFormats(FormatLibrary::Pdf).readBackPdf(request);
}

ShownPage ShownAsWritten(const FileKindRow& kind, BitmapHandle laidOut, int viewPerspective) {
  // For the remaining kinds the rows are compared as laid out, whatever viewPerspective says,
  // because a reader of the file could not learn of it.
  const bool recorded = kind.orientation == OrientationRule::KeepStored || kind.kind == FileKind::Tiff;
  if (!recorded || viewPerspective == 1) return laidOut;
  return UprightFromView(std::move(laidOut), viewPerspective);
}

void VerifyOutput(const ReadBackRequest& request, const std::vector<ShownPage>& expected) {
  std::vector<ShownPage> got;
  try {
    got = request.kind.readBack(request);
  } catch (const ToolError& e) {
    // Only a ToolError gets this prefix; another exception leaves unchanged.
    throw Prefixed("verify: the output cannot be read back: ", e);
  }
  // The loop below indexes both lists with one counter, so the counts have to agree first.
  if (got.size() != expected.size())
    throw ToolError("verify: the output holds " + std::to_string(got.size()) + " pages, not " +
                    std::to_string(expected.size()));
  for (std::size_t p = 0; p < got.size(); ++p)
    if (const std::string why = Difference(got[p], expected[p]); !why.empty())
      throw ToolError("verify: page " + std::to_string(p + 1) + " " + why);
}

}  // namespace cals_tool
