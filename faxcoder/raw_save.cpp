// SaveRawFax: the whole bitmap as one untiled G4 image, written from the stream's current position.
// SPDX-License-Identifier: MIT
#include <algorithm>
#include <limits>
#include <span>
#include <vector>

#include "faxcoder/coded_io.h"
#include "faxcoder/g4/g4.h"
#include "faxcoder/load_target.h"
#include "faxcoder/save_source.h"

namespace Orbimatix::Kernel::FaxCoder {

namespace {
// The host's coding of the bitmap where the record states the bitmap's own
// size; none otherwise, and the bitmap is coded. That its bytes are exactly
// those lines, then EOFB, is the host's word (the record's note): the host
// has decoded them into this bitmap and seen where they end, and walking
// them again here would cost half of a decode on every save.
std::span<const std::uint8_t> StoredCodingOf(const Codecs::StoredG4Coding* stored, const BitmapHandle& bitmap) {
  if (stored == nullptr || stored->Width != bitmap.Width || stored->Height != bitmap.Height) return {};
  return stored->coded;
}
}  // namespace

Status SaveRawFax(KernelCodecsRedirects& io, Stream* fd, const BitmapHandle& bitmap,
                  const Codecs::StoredG4Coding* stored, ProgressHook progress, std::uint32_t* bytesWritten) {
  if (bytesWritten != nullptr) *bytesWritten = 0;
  const Status source = CheckSaveSource(bitmap);
  if (source != status::kSuccess) return source;

  const auto width = static_cast<std::uint32_t>(bitmap.Width);
  const auto height = static_cast<std::uint32_t>(bitmap.Height);
  std::span<const std::uint8_t> out = StoredCodingOf(stored, bitmap);
  std::vector<std::uint8_t> coded;
  if (out.empty()) {
    // The hook hears of the lines by bands as they are coded, before the
    // write: the write is one call, with no lines to count.
    BandProgress bands(progress, height);
    g4::Encode(bitmap.Pixels(), bitmap.Stride(), width, height, width, height, false, coded, bands.Lines());
    out = coded;
  } else {
    ReportProgress(progress, height, height);
  }
  const Status written = WriteAll(io, fd, out.data(), out.size());
  if (written != status::kSuccess) return written;

  if (bytesWritten != nullptr)
    *bytesWritten =
        static_cast<std::uint32_t>(std::min<std::size_t>(out.size(), std::numeric_limits<std::uint32_t>::max()));
  return status::kSuccess;
}

}  // namespace Orbimatix::Kernel::FaxCoder
