// LoadRawFax: one untiled G4 image from LOADINFO.Offset to the end of the stream into the host's bitmap, and where its coding ended.
// SPDX-License-Identifier: MIT
#include <vector>

#include "faxcoder/coded_io.h"
#include "faxcoder/g4/g4.h"
#include "faxcoder/load_target.h"
#include "host/g4_coding_extent.h"

namespace Orbimatix::Kernel::FaxCoder {

Status LoadRawFax(KernelCodecsRedirects& io, Stream* fd, const LOADINFO& info, BitmapHandle& bitmap,
                  ProgressHook progress) {
  const Status prepared = PrepareBitmap(info, bitmap);
  if (prepared != status::kSuccess) return prepared;

  // Bytes past the longest coding the image can have belong to something
  // else and are not read.
  std::vector<std::uint8_t> coded;
  const std::uint64_t most = g4::MostCodedBytes(static_cast<std::uint64_t>(bitmap.Width),
                                                static_cast<std::uint64_t>(bitmap.Height));
  const Status read = ReadCoded(io, fd, info.Offset, most, coded);
  if (read != status::kSuccess) return read;

  // The decoder stops at the first fault and touches no line after it, so
  // data that ends early costs time for what is there, not for the claimed
  // height: the rest of the zeroed pixels are not written.
  const auto width = static_cast<std::uint32_t>(bitmap.Width);
  const auto height = static_cast<std::uint32_t>(bitmap.Height);
  // The hook hears of the lines by bands as they are decoded; after a fault,
  // last of the lines kept.
  // Storage below 2 MiB comes present; larger is made so band by band.
  BandProgress bands(progress, height,
                     bitmap.Mapped() ? &bitmap : nullptr);
  const g4::DecodeResult result =
      g4::Decode(coded.data(), coded.size(), width, height, bitmap.Pixels(), bitmap.Stride(), width, bands.Lines());
  if (auto* extent = dynamic_cast<Codecs::G4CodingExtent*>(progress.userData);
      extent != nullptr && result.error == g4::Error::None) {
    extent->known = true;
    extent->bytes = result.bytesUsed;
    extent->endsWithEofb = result.sawEofb;
  }
  return DecodeStatus(result.error);
}

}  // namespace Orbimatix::Kernel::FaxCoder
