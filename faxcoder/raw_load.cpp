// LoadRawFax: one untiled G4 image from LOADINFO.Offset to the end of the stream into the host's bitmap.
#include <vector>

#include "faxcoder/coded_io.h"
#include "faxcoder/load_target.h"

namespace Orbimatix::Kernel::FaxCoder {

namespace {

// No T.6 coding of a width x height image is longer than this: every line
// codes at most width + 1 changing elements, each by one mode code or half a
// horizontal code with its runs (together below 64 bits, makeup codes
// included), and EOFB ends the image. Bytes past it belong to something else
// and are not read.
std::uint64_t MostCodedBytes(std::int32_t width, std::int32_t height) {
  return (static_cast<std::uint64_t>(width) + 2) * 8 * static_cast<std::uint64_t>(height) + 64;
}

}  // namespace

Status LoadRawFax(KernelCodecsRedirects& io, Stream* fd, const LOADINFO& info, BitmapHandle& bitmap,
                  ProgressHook progress) {
  const Status prepared = PrepareBitmap(info, bitmap);
  if (prepared != status::kSuccess) return prepared;

  std::vector<std::uint8_t> coded;
  const Status read = ReadCoded(io, fd, info.Offset, MostCodedBytes(bitmap.Width, bitmap.Height), coded);
  if (read != status::kSuccess) return read;

  // The decoder stops at the first fault and touches no line after it, so
  // data that ends early costs time for what is there, not for the claimed
  // height: the rest of the zeroed pixels stay untouched.
  const auto width = static_cast<std::uint32_t>(bitmap.Width);
  const auto height = static_cast<std::uint32_t>(bitmap.Height);
  // The hook hears of the lines by bands as they are decoded; after a fault,
  // last of the lines kept.
  BandProgress bands(progress, height);
  const g4::DecodeResult result =
      g4::Decode(coded.data(), coded.size(), width, height, bitmap.Pixels(), bitmap.Stride(), width, bands.Lines());
  return DecodeStatus(result.error);
}

}  // namespace Orbimatix::Kernel::FaxCoder
