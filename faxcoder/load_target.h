// What every load does to the host's bitmap around the decoding: allocation, resolutions, orientation, progress.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "faxcoder/fax_ops.h"
#include "faxcoder/g4/g4.h"

namespace Orbimatix::Kernel::FaxCoder {

// Allocates Width x Height at 1 bit per pixel (the bitmap's status when
// refused: -301 over the host's limit, -302 for a size below 1), then sets
// XResolution, YResolution (XResolution where info has 0) and the
// ViewPerspective of info.Flags. Lines stay in stored order.
Status PrepareBitmap(const LOADINFO& info, BitmapHandle& bitmap);

// The coder's status for a decoder result: 1, or -401..-405.
Status DecodeStatus(g4::Error error);

// Calls the hook, when there is one, with (userData, linesDone, linesTotal).
void ReportProgress(const ProgressHook& hook, std::uint32_t linesDone, std::uint32_t linesTotal);

// The hook as the coder's line progress over an image of `linesTotal` lines:
// about 64 bands an image, none under 256 lines (the host redraws on each).
// With `ahead`, the mapped bitmap (BitmapHandle storage from 2 MiB) that a
// decoder fills top down on this thread, each band's rows are also made
// present as the band before it ends: one call for a band instead of a page
// fault per 4 KiB (3,700 of them for the 15 MB drawing), and data that ends
// early costs at most one band of memory it does not fill. The hook, the
// bitmap and this object must outlive the coder call.
class BandProgress {
 public:
  BandProgress(const ProgressHook& hook, std::uint32_t linesTotal, BitmapHandle* ahead = nullptr)
      : hook_(hook), total_(linesTotal), ahead_(ahead) {}
  g4::LineProgress Lines();

 private:
  static void Report(void* self, std::uint32_t linesDone);

  ProgressHook hook_;
  std::uint32_t total_;
  BitmapHandle* ahead_;
  std::uint32_t band_ = 0;
};

}  // namespace Orbimatix::Kernel::FaxCoder
