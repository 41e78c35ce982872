// DeflateScanlines: bands deflated apart by libdeflate on a few threads, joined into one stream; Adler-32 combined.
// SPDX-License-Identifier: MIT
#include "tools/band_deflate.h"

#include <libdeflate.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "common/helper_threads.h"
#include "tools/deflate_blocks.h"
#include "tools/tool_error.h"

namespace cals_tool {
namespace {

// On several threads the bands are of equal size and, where the image
// allows, four for each thread, so that a thread done early takes another;
// beyond that the count is a multiple of the threads, so that the last
// round keeps them all busy. No band is smaller than 160 KiB: each starts
// without the scanlines before it as history (on the 300 dpi page 64 KiB
// bands cost 3.6 % more bytes than one stream). A page with fewer such
// bands than threads gets one band a thread: the 300 dpi page's 1.07 MB of
// scanlines are six bands of 179 KB (its PNG 1.2 % larger than
// GraphicsMagick's; the 200 dpi page, two bands, 3.6 %), where bands of
// 192 KiB had left a sixth a third the size of the others, and the 200 dpi
// page a third band. Five equal bands took 8 % more wall time, seven or
// eight no less than six.
// One thread has no load to balance: its bands are as large as allowed, so
// that a page up to that size is one band, which needs no search for its
// last block.
// Never more than 4 MiB, so that little is held at once.
constexpr std::size_t kMinBandBytes = std::size_t{160} << 10;
constexpr std::size_t kMaxBandBytes = std::size_t{4} << 20;
constexpr std::uint64_t kBandsPerThread = 4;
// zlib header: deflate, 32 KiB window, FLEVEL 2 (the default level), FCHECK
// making the pair a multiple of 31.
constexpr std::uint8_t kZlibHeader[2] = {0x78, 0x9C};
// An empty stored block's length and its complement, after its 3 header
// bits (BFINAL 0, BTYPE 00) and the padding to a byte: what a sync flush
// ends with, so that the next band's blocks start on a byte.
constexpr std::uint8_t kEmptyStoredLengths[4] = {0x00, 0x00, 0xFF, 0xFF};

// Bytes that grow without being cleared (each is written before it is
// read): a page's megabyte of scanlines and its compression bound are not
// zeroed only to be overwritten.
class Scratch {
 public:
  std::uint8_t* Hold(std::size_t size) {
    if (size > size_) {
      bytes_ = std::make_unique_for_overwrite<std::uint8_t[]>(size);
      size_ = size;
    }
    return bytes_.get();
  }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_ = 0;
};

struct CompressorFree {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// What one thread codes its bands with, made once per thread (a
// compressor's tables, made anew per band, cost every thread page faults
// that serialise on the process's memory map): the compressor and its
// scanline and output buffers.
class BandCoder {
 public:
  explicit BandCoder(int level) : compressor_(libdeflate_alloc_compressor(level)) {
    if (!compressor_) throw ToolError("cannot start PNG compression");
  }

  libdeflate_compressor* Compressor() { return compressor_.get(); }
  Scratch& Lines() { return lines_; }
  Scratch& Coded() { return coded_; }

 private:
  std::unique_ptr<libdeflate_compressor, CompressorFree> compressor_;
  Scratch lines_, coded_;
};

// Turns the raw deflate stream in `bytes` (one band) into blocks that do
// not end the stream: the last block's BFINAL bit cleared, an empty stored
// block after it. The walker finds that block without inflating the band
// (inflating it took a fifth of a band's time).
void Continue(std::vector<std::uint8_t>& bytes) {
  const std::optional<DeflateStreamBounds> bounds = FindLastDeflateBlock(bytes.data(), bytes.size());
  if (!bounds) throw ToolError("PNG compression failed");
  const std::size_t lastBlockBit = bounds->lastBlockBit, endBit = bounds->endBit;
  bytes[lastBlockBit / 8] &= static_cast<std::uint8_t>(~(1u << (lastBlockBit % 8)));
  // Nothing after the end; then the stored block's 3 zero header bits and
  // zero bits up to the next byte.
  bytes.resize((endBit + 7) / 8);
  if (endBit % 8 != 0) bytes.back() &= static_cast<std::uint8_t>((1u << (endBit % 8)) - 1);
  bytes.resize((endBit + 3 + 7) / 8, 0);
  bytes.insert(bytes.end(), kEmptyStoredLengths, kEmptyStoredLengths + sizeof kEmptyStoredLengths);
}

// The Adler-32 of two byte runs one after the other, from each run's own
// and the second's length. Adler-32 is A = 1 + the sum of the bytes and
// B = the sum of A after each byte, both modulo 65521: the second run's A
// and B started from A = 1, so its sums grow by A1 - 1 per byte. Written
// here rather than taken from zlib, whose loading for this alone cost a
// PNG conversion 70-90 us.
std::uint32_t CombinedAdler32(std::uint32_t first, std::uint32_t second, std::size_t secondLength) {
  constexpr std::uint64_t kModulus = 65521;
  const std::uint64_t a1 = first & 0xFFFF, b1 = first >> 16, a2 = second & 0xFFFF, b2 = second >> 16;
  const std::uint64_t a = (a1 + a2 + kModulus - 1) % kModulus;
  const std::uint64_t b = (b1 + b2 + (secondLength % kModulus) * ((a1 + kModulus - 1) % kModulus)) % kModulus;
  return static_cast<std::uint32_t>(b << 16 | a);
}

struct CodedBand {
  std::vector<std::uint8_t> bytes;
  std::uint32_t adler = 1;  // Adler-32 of the band's own scanlines
  std::size_t length = 0;
  bool done = false;
};

class DeflateRun {
 public:
  DeflateRun(std::uint32_t rows, std::size_t scanlineBytes, const ScanlineFill& fill, unsigned threads)
      : rows_(rows), scanline_(scanlineBytes), fill_(fill) {
    const std::uint64_t total = std::uint64_t{rows} * scanlineBytes;
    const std::uint64_t fewest = (total + kMaxBandBytes - 1) / kMaxBandBytes;
    std::uint64_t wanted = 1;
    if (threads > 1) {
      wanted = std::min<std::uint64_t>(kBandsPerThread * threads, std::max<std::uint64_t>(1, total / kMinBandBytes));
      if (wanted > threads) wanted -= wanted % threads;
    }
    const std::uint64_t bands = std::min<std::uint64_t>(rows, std::max(wanted, fewest));
    bandRows_ = static_cast<std::uint32_t>(
        std::min<std::uint64_t>((rows + bands - 1) / bands, std::max<std::size_t>(1, kMaxBandBytes / scanlineBytes)));
    bands_ = static_cast<std::uint32_t>((std::uint64_t{rows} + bandRows_ - 1) / bandRows_);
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
    BandCoder coder(kScanlineDeflateLevel);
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
    const std::size_t length = std::size_t{count} * scanline_;
    std::uint8_t* const lines = coder.Lines().Hold(length);
    for (std::uint32_t i = 0; i < count; ++i) fill_(first + i, lines + i * scanline_);

    const std::size_t bound = libdeflate_deflate_compress_bound(coder.Compressor(), length);
    std::uint8_t* const coded = coder.Coded().Hold(bound);
    const std::size_t size = libdeflate_deflate_compress(coder.Compressor(), lines, length, coded, bound);
    if (size == 0) throw ToolError("PNG compression failed");
    CodedBand out;
    out.bytes.reserve(size + 1 + sizeof kEmptyStoredLengths);  // what Continue adds
    out.bytes.assign(coded, coded + size);
    if (band + 1 != bands_) Continue(out.bytes);
    out.adler = libdeflate_adler32(1, lines, length);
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
  BandCoder coder(kScanlineDeflateLevel);
  emit(kZlibHeader, sizeof kZlibHeader);
  std::uint32_t adler = 1;  // Adler-32 of no bytes
  for (std::uint32_t band = 0; band < run.Bands(); ++band) {
    const CodedBand coded = run.Take(band, coder);
    adler = CombinedAdler32(adler, coded.adler, coded.length);
    emit(coded.bytes.data(), coded.bytes.size());
  }
  const std::uint8_t check[4] = {static_cast<std::uint8_t>(adler >> 24), static_cast<std::uint8_t>(adler >> 16),
                                 static_cast<std::uint8_t>(adler >> 8), static_cast<std::uint8_t>(adler)};
  emit(check, sizeof check);
}

}  // namespace cals_tool
