// PrepareBitmap, DecodeStatus, ReportProgress and BandProgress.
// SPDX-License-Identifier: MIT
#include "faxcoder/load_target.h"

#include <algorithm>

#include "host/orientation.h"

namespace Orbimatix::Kernel::FaxCoder {

Status PrepareBitmap(const LOADINFO& info, BitmapHandle& bitmap) {
  const Status allocated = bitmap.Allocate(info.Width, info.Height, 1);
  if (allocated != status::kSuccess) return allocated;
  bitmap.XResolution = info.XResolution;
  bitmap.YResolution = info.YResolution != 0 ? info.YResolution : info.XResolution;
  bitmap.ViewPerspective = ViewPerspectiveFromFlags(info.Flags);
  return status::kSuccess;
}

Status DecodeStatus(g4::Error error) {
  switch (error) {
    case g4::Error::None: return status::kSuccess;
    case g4::Error::Truncated: return status::kG4Truncated;
    case g4::Error::InvalidCode: return status::kG4InvalidCode;
    case g4::Error::RunPastLineEnd: return status::kG4RunPastLineEnd;
    case g4::Error::NoProgress: return status::kG4NoProgress;
    case g4::Error::EarlyEnd: return status::kG4EarlyEnd;
  }
  return status::kG4InvalidCode;  // a decoder result this coder does not know yet
}

void ReportProgress(const ProgressHook& hook, std::uint32_t linesDone, std::uint32_t linesTotal) {
  if (hook.callback == nullptr || !*hook.callback) return;
  (*hook.callback)(hook.userData, static_cast<std::int32_t>(linesDone), static_cast<std::int32_t>(linesTotal));
}

g4::LineProgress BandProgress::Lines() {
  constexpr std::uint32_t kMinBand = 256;
  constexpr std::uint32_t kBands = 64;
  if (hook_.callback == nullptr || !*hook_.callback) return {};
  const std::uint32_t band = std::max(kMinBand, total_ / kBands + (total_ % kBands != 0 ? 1 : 0));
  return {&BandProgress::Report, this, band};
}

void BandProgress::Report(void* self, std::uint32_t linesDone) {
  const auto* p = static_cast<const BandProgress*>(self);
  ReportProgress(p->hook_, linesDone, p->total_);
}

}  // namespace Orbimatix::Kernel::FaxCoder
