// DeflateScanlines: bands deflated by a few threads, each with the 32 KiB before it as dictionary; Adler-32 combined.
// SPDX-License-Identifier: MIT
#include "tools/band_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <vector>

#include "common/helper_threads.h"
#include "tools/tool_error.h"

namespace cals_tool {
namespace {

constexpr std::size_t kWindow = 32768;  // deflate's reach back: the dictionary a band needs
constexpr int kLevel = 6;               // sizes within a few per cent of other PNG writers' on bilevel pages
// Level 6's match search cut to chains of 64 and lazy matches up to 32
// (zlib's defaults there: 128 and 16). Measured on the bundled 300 dpi page
// and the drawing: 21 % and 27 % less time than level 6 for 1.5 % more and
// 1 % fewer bytes; chains of 32 saved a little more time for 2.3 % more.
constexpr int kGoodLength = 8, kMaxLazy = 32, kNiceLength = 128, kMaxChain = 64;
// A band holds a quarter of a thread's share of the image, but no less than
// 64 KiB (so that sync flushes and new code tables cost little) and no more
// than 4 MiB (so that little is held at once).
constexpr std::size_t kMinBandBytes = std::size_t{64} << 10;
constexpr std::size_t kMaxBandBytes = std::size_t{4} << 20;
// zlib header: deflate, 32 KiB window, FLEVEL 2 (the default level), FCHECK
// making the pair a multiple of 31.
constexpr std::uint8_t kZlibHeader[2] = {0x78, 0x9C};

// What one thread codes its bands with: a deflate stream reset for each
// band and a scanline buffer, made once per thread (each stream's hundreds
// of kilobytes, made anew per band, cost every thread page faults that
// serialise on the process's memory map).
class BandCoder {
 public:
  BandCoder() {
    if (deflateInit2(&z_, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw ToolError("cannot start PNG compression");
  }
  ~BandCoder() { deflateEnd(&z_); }
  BandCoder(const BandCoder&) = delete;
  BandCoder& operator=(const BandCoder&) = delete;

  z_stream& Stream() { return z_; }
  std::vector<std::uint8_t>& Lines() { return lines_; }

 private:
  z_stream z_{};
  std::vector<std::uint8_t> lines_;
};

struct CodedBand {
  std::vector<std::uint8_t> bytes;
  uLong adler = 1;  // Adler-32 of the band's own scanlines
  std::size_t length = 0;
  bool done = false;
};

class DeflateRun {
 public:
  DeflateRun(std::uint32_t rows, std::size_t scanlineBytes, const ScanlineFill& fill, unsigned threads)
      : rows_(rows), scanline_(scanlineBytes), fill_(fill) {
    const std::size_t share = std::uint64_t{rows} * scanlineBytes / (std::uint64_t{4} * threads);
    const std::size_t bandBytes = std::clamp(share, kMinBandBytes, kMaxBandBytes);
    bandRows_ = static_cast<std::uint32_t>(std::max<std::size_t>(1, bandBytes / scanlineBytes));
    bands_ = (rows + bandRows_ - 1) / bandRows_;
    held_ = std::max(2u, 2 * threads);
    slots_.resize(bands_);
  }

  std::uint32_t Bands() const { return bands_; }

  // Takes the next band that may be coded and codes it; false when there is
  // none to take now (all taken, too many held, or the run stopped).
  bool CodeOne(BandCoder& coder) {
    std::uint32_t band;
    {
      std::lock_guard lock(mutex_);
      if (stop_ || next_ >= bands_ || next_ >= emitted_ + held_) return false;
      band = next_++;
    }
    CodedBand coded;
    std::exception_ptr error;
    try {
      coded = Deflate(band, coder);
    } catch (...) {
      error = std::current_exception();
    }
    {
      std::lock_guard lock(mutex_);
      slots_[band] = std::move(coded);
      slots_[band].done = true;
      if (error && !error_) {
        error_ = error;
        stop_ = true;
      }
    }
    changed_.notify_all();
    return true;
  }

  // Helper threads: code bands until none is left or the run stops.
  void Help() {
    BandCoder coder;
    for (;;) {
      if (CodeOne(coder)) continue;
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || next_ >= bands_ || next_ < emitted_ + held_; });
      if (stop_ || next_ >= bands_) return;
    }
  }

  // The calling thread: band `band` once coded (coding others meanwhile), or
  // rethrows the first failure.
  CodedBand Take(std::uint32_t band, BandCoder& coder) {
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        if (error_) std::rethrow_exception(error_);
        if (slots_[band].done) {
          CodedBand out = std::move(slots_[band]);
          slots_[band] = CodedBand{};
          emitted_ = band + 1;
          lock.unlock();
          changed_.notify_all();
          return out;
        }
      }
      if (CodeOne(coder)) continue;
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return error_ || slots_[band].done; });
    }
  }

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
  }

 private:
  CodedBand Deflate(std::uint32_t band, BandCoder& coder) const {
    const std::uint32_t first = band * bandRows_;
    const std::uint32_t count = std::min(bandRows_, rows_ - first);
    const std::uint32_t dictRows =
        band == 0 ? 0
                  : std::min<std::uint32_t>(first, static_cast<std::uint32_t>((kWindow + scanline_ - 1) / scanline_));
    std::vector<std::uint8_t>& lines = coder.Lines();
    lines.resize((std::size_t{dictRows} + count) * scanline_);
    for (std::uint32_t i = 0; i < dictRows + count; ++i) fill_(first - dictRows + i, lines.data() + i * scanline_);
    const std::size_t dictBytes = std::size_t{dictRows} * scanline_;
    const std::size_t length = std::size_t{count} * scanline_;

    z_stream& z = coder.Stream();
    // A reset takes the level's search settings back: tuned after it.
    if (deflateReset(&z) != Z_OK || deflateTune(&z, kGoodLength, kMaxLazy, kNiceLength, kMaxChain) != Z_OK)
      throw ToolError("cannot start PNG compression");
    if (dictBytes != 0) {
      const std::size_t used = std::min(dictBytes, kWindow);
      if (deflateSetDictionary(&z, lines.data() + dictBytes - used, static_cast<uInt>(used)) != Z_OK)
        throw ToolError("cannot prime PNG compression");
    }
    CodedBand out;
    out.bytes.resize(deflateBound(&z, static_cast<uLong>(length)) + 16);
    z.next_in = lines.data() + dictBytes;
    z.avail_in = static_cast<uInt>(length);
    z.next_out = out.bytes.data();
    z.avail_out = static_cast<uInt>(out.bytes.size());
    const bool last = band + 1 == bands_;
    const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    if (rc != (last ? Z_STREAM_END : Z_OK) || z.avail_in != 0) throw ToolError("PNG compression failed");
    out.bytes.resize(z.total_out);
    out.adler = adler32(adler32(0L, Z_NULL, 0), lines.data() + dictBytes, static_cast<uInt>(length));
    out.length = length;
    return out;
  }

  const std::uint32_t rows_;
  const std::size_t scanline_;
  const ScanlineFill& fill_;
  std::uint32_t bandRows_ = 1, bands_ = 0, held_ = 2;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<CodedBand> slots_;
  std::uint32_t next_ = 0, emitted_ = 0;
  bool stop_ = false;
  std::exception_ptr error_;
};

}  // namespace

void DeflateScanlines(std::uint32_t rows, std::size_t scanlineBytes, const ScanlineFill& fill, const StreamPiece& emit,
                      unsigned threads) {
  if (rows == 0 || scanlineBytes == 0) throw ToolError("PNG compression of an empty image");
  threads = std::max(1u, threads);
  DeflateRun run(rows, scanlineBytes, fill, threads);
  Orbimatix::Kernel::HelperThreads helpers(run, &DeflateRun::Help, std::min(threads, run.Bands()) - 1);
  BandCoder coder;
  emit(kZlibHeader, sizeof kZlibHeader);
  uLong adler = adler32(0L, Z_NULL, 0);
  for (std::uint32_t band = 0; band < run.Bands(); ++band) {
    const CodedBand coded = run.Take(band, coder);
    adler = adler32_combine(adler, coded.adler, static_cast<z_off_t>(coded.length));
    emit(coded.bytes.data(), coded.bytes.size());
  }
  const std::uint8_t check[4] = {static_cast<std::uint8_t>(adler >> 24), static_cast<std::uint8_t>(adler >> 16),
                                 static_cast<std::uint8_t>(adler >> 8), static_cast<std::uint8_t>(adler)};
  emit(check, sizeof check);
}

}  // namespace cals_tool
