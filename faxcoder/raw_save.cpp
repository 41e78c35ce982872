// SaveRawFax: the whole bitmap as one untiled G4 image, written from the stream's current position.
// SPDX-License-Identifier: MIT
#include <algorithm>
#include <limits>
#include <span>
#include <vector>

#include "faxcoder/coded_io.h"
#include "faxcoder/g4/g4.h"
#include "faxcoder/g4/line_progress.h"
#include "faxcoder/load_target.h"
#include "faxcoder/save_source.h"
#include "faxcoder/tile_workers.h"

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

// Below this many pixels a page is coded on the calling thread: on this
// machine a 2-Mpixel text page (0.4 ms on one thread) breaks even, a
// 3.7-Mpixel one (200 dpi letter, 0.8 ms) codes in 0.5 ms in bands.
constexpr std::uint64_t kBandedFromPixels = 3'000'000;
// The most threads a page is coded on. A process's first save starts the
// pooled workers on the calling thread before any band is coded, tens of
// microseconds each: past four, starting them costs more than they save
// (a 300 dpi page: 1.24 ms on one thread, 0.68 ms on four, 0.79 on six).
constexpr unsigned kMostBandThreads = 4;
// The fewest lines of a band: each band also scans the line above it.
constexpr std::uint32_t kLeastBandLines = 64;
// Bands per thread: text has blank margins and dense paragraphs, and a few
// bands a thread even out what one band a thread would leave to the last.
constexpr std::uint32_t kBandsPerThread = 4;

// The bytes reserved for the coding of `lines` lines: as many as their
// pixels take, which text and drawings code well within (a 300 dpi text
// page to a ninth), so that the coding grows into one block instead of
// doubling through ever larger fresh ones, each copied into and faulted in
// page by page (text300 to CALS: 35 page faults fewer of 371, 4 % less wall
// time). Only the pages written are ever made present; a coding that needs
// more still grows as before. At most 8 MiB each: the bands of a page of
// gigabytes reserve no more address space than the system would grant.
constexpr std::size_t kMostBandRoom = std::size_t{8} << 20;
std::size_t BandRoom(std::size_t stride, std::uint32_t lines) { return std::min(stride * lines, kMostBandRoom); }

// The page coded in bands of lines on pooled workers, joined in order on
// the calling thread as they finish; `coded` is left as g4::Encode leaves it.
Status EncodeInBands(const BitmapHandle& bitmap, unsigned threads, const g4::LineProgress& lines,
                     std::vector<std::uint8_t>& coded) {
  const auto width = static_cast<std::uint32_t>(bitmap.Width);
  const auto height = static_cast<std::uint32_t>(bitmap.Height);
  const unsigned wanted = std::min(threads != 0 ? threads : CoreCount(), kMostBandThreads);
  const std::uint32_t count = std::clamp<std::uint32_t>(
      std::min<std::uint64_t>(std::uint64_t{wanted} * kBandsPerThread, height / kLeastBandLines), 1, height);
  const auto BandStart = [&](std::uint32_t band) {
    return static_cast<std::uint32_t>(std::uint64_t{height} * band / count);
  };
  std::vector<std::vector<std::uint8_t>> bands(count);
  std::vector<std::uint64_t> bits(count);
  coded.reserve(coded.size() + BandRoom(bitmap.Stride(), height));
  g4::BandJoiner join(coded);
  g4::BandCounter progress(lines);
  Status failed = status::kSuccess;
  ForEachTile(
      count, wanted,
      [&](std::uint32_t band) {
        bands[band].reserve(BandRoom(bitmap.Stride(), BandStart(band + 1) - BandStart(band)));
        bits[band] = g4::EncodeBand(bitmap.Pixels(), bitmap.Stride(), width, height, BandStart(band),
                                    BandStart(band + 1), false, bands[band]);
        return status::kSuccess;
      },
      [&](std::uint32_t band, Status result) {
        if (result != status::kSuccess) {
          failed = result;
          return false;
        }
        join.Append(bands[band].data(), bits[band]);
        std::vector<std::uint8_t>().swap(bands[band]);
        for (std::uint32_t y = BandStart(band); y < BandStart(band + 1); ++y) progress.Line(y + 1);
        return true;
      });
  if (failed != status::kSuccess) return failed;
  join.End();
  progress.End(height);
  return status::kSuccess;
}
}  // namespace

Status SaveRawFax(KernelCodecsRedirects& io, Stream* fd, const BitmapHandle& bitmap,
                  const Codecs::StoredG4Coding* stored, ProgressHook progress, unsigned threads,
                  std::uint32_t* bytesWritten) {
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
    if (threads != 1 && CoreCount() > 1 && std::uint64_t{width} * height >= kBandedFromPixels) {
      const Status encoded = EncodeInBands(bitmap, threads, bands.Lines(), coded);
      if (encoded != status::kSuccess) return encoded;
    } else {
      g4::Encode(bitmap.Pixels(), bitmap.Stride(), width, height, width, height, false, coded, bands.Lines());
    }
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
