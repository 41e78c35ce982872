// PrepareBitmap, DecodeStatus, ReportProgress and BandProgress.
// SPDX-License-Identifier: MIT
#include "faxcoder/load_target.h"

#include <algorithm>

#include "host/orientation.h"

namespace Orbimatix::Kernel::FaxCoder {

// Sets up the host's bitmap before a load decodes into it, then turns decoder results into coder
// statuses and line counts into hook calls. A load calls PrepareBitmap first, since the decoder
// writes into the pixels it allocates. Lines hands the decoder a static callback with the object's
// own pointer, through which Report makes the next band's rows present before it tells the hook.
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
  const bool hooked = hook_.callback != nullptr && *hook_.callback;
  if (!hooked && ahead_ == nullptr) return {};
  // The division rounds up: 20,000 lines give bands of 313, while 10,000 give 157, which is raised
  // to 256.
  band_ = std::max(kMinBand, total_ / kBands + (total_ % kBands != 0 ? 1 : 0));
  // Report runs only once lines are done, so the first band has to be made present here.
  if (ahead_ != nullptr) ahead_->PrefaultRows(0, static_cast<std::int32_t>(band_));
  return {&BandProgress::Report, this, band_};
}

void BandProgress::Report(void* self, std::uint32_t linesDone) {
  const auto* p = static_cast<const BandProgress*>(self);
  // At the last line no rows are left to make present, but the hook is still told.
  if (p->ahead_ != nullptr && linesDone < p->total_)
    p->ahead_->PrefaultRows(static_cast<std::int32_t>(linesDone), static_cast<std::int32_t>(p->band_));
  ReportProgress(p->hook_, linesDone, p->total_);
}

}  // namespace Orbimatix::Kernel::FaxCoder
