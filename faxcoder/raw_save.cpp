// SaveRawFax: the whole bitmap as one untiled G4 image, written from the stream's current position.
// SPDX-License-Identifier: MIT
#include <algorithm>
#include <limits>
#include <vector>

#include "faxcoder/coded_io.h"
#include "faxcoder/load_target.h"
#include "faxcoder/save_source.h"

namespace Orbimatix::Kernel::FaxCoder {

Status SaveRawFax(KernelCodecsRedirects& io, Stream* fd, const BitmapHandle& bitmap, ProgressHook progress,
                  std::uint32_t* bytesWritten) {
  if (bytesWritten != nullptr) *bytesWritten = 0;
  const Status source = CheckSaveSource(bitmap);
  if (source != status::kSuccess) return source;

  const auto width = static_cast<std::uint32_t>(bitmap.Width);
  const auto height = static_cast<std::uint32_t>(bitmap.Height);
  std::vector<std::uint8_t> coded;
  // The hook hears of the lines by bands as they are coded, before the
  // write: the write is one call, with no lines to count.
  BandProgress bands(progress, height);
  g4::Encode(bitmap.Pixels(), bitmap.Stride(), width, height, width, height, false, coded, bands.Lines());
  const Status written = WriteAll(io, fd, coded.data(), coded.size());
  if (written != status::kSuccess) return written;

  if (bytesWritten != nullptr)
    *bytesWritten = static_cast<std::uint32_t>(
        std::min<std::size_t>(coded.size(), std::numeric_limits<std::uint32_t>::max()));
  return status::kSuccess;
}

}  // namespace Orbimatix::Kernel::FaxCoder
