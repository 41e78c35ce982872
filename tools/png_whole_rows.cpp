// 1-bit grayscale PNG rows from the file held whole: IDAT chunks checked, inflated at once by libdeflate, unfiltered.
// SPDX-License-Identifier: MIT
#include "tools/png_whole_rows.h"

#include <libdeflate.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "tools/bit_ops.h"

namespace cals_tool {
namespace {

using Orbimatix::Kernel::BitmapHandle;

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// A chunk: 4-byte big-endian length, 4-byte type, the data, the CRC-32 of
// type and data. Lengths above 2^31 - 1 are invalid.
constexpr std::size_t kChunkFrame = 12;
constexpr std::uint32_t kLargestChunk = 0x7FFFFFFF;

enum Filter : std::uint8_t { kNone, kSub, kUp, kAverage, kPaeth };

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

std::uint64_t ScanlineBytes(std::int64_t width, std::int64_t height) {
  return (PackedRowBytes(width) + 1) * static_cast<std::uint64_t>(height);
}

struct DecompressorFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// The zlib stream the IDAT chunks carry, each chunk's CRC checked; empty
// when a chunk is cut short or fails its CRC, or there is none. Only the
// IDAT chunks in one run count, as a decoder reading rows sees them; what
// follows them is not read.
bool GatherIdat(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& stream) {
  if (file.size() < sizeof kSignature || std::memcmp(file.data(), kSignature, sizeof kSignature) != 0) return false;
  bool inIdat = false;
  for (std::size_t at = sizeof kSignature; file.size() - at >= kChunkFrame;) {
    const std::uint32_t length = BigEndian32(&file[at]);
    if (length > kLargestChunk || file.size() - at - kChunkFrame < length) return false;
    const std::uint8_t* type = &file[at + 4];
    const bool idat = std::memcmp(type, "IDAT", 4) == 0;
    if (!idat && inIdat) break;
    if (idat) {
      if (libdeflate_crc32(0, type, std::size_t{length} + 4) != BigEndian32(type + 4 + length)) return false;
      stream.insert(stream.end(), type + 4, type + 4 + length);
      inIdat = true;
    }
    at += kChunkFrame + length;
  }
  return inIdat;
}

// Reverses the scanline's filter in place, given the previous row's
// unfiltered bytes (zero for the first row); one byte per pixel step.
bool Unfilter(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* previous, std::size_t bytes) {
  switch (filter) {
    case kNone: break;
    case kSub:
      for (std::size_t i = 1; i < bytes; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - 1]);
      break;
    case kUp:
      for (std::size_t i = 0; i < bytes; ++i) row[i] = static_cast<std::uint8_t>(row[i] + previous[i]);
      break;
    case kAverage:
      for (std::size_t i = 0; i < bytes; ++i) {
        const unsigned left = i == 0 ? 0 : row[i - 1];
        row[i] = static_cast<std::uint8_t>(row[i] + ((left + previous[i]) >> 1));
      }
      break;
    case kPaeth:
      for (std::size_t i = 0; i < bytes; ++i) {
        const int a = i == 0 ? 0 : row[i - 1], b = previous[i], c = i == 0 ? 0 : previous[i - 1];
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        const int predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        row[i] = static_cast<std::uint8_t>(row[i] + predicted);
      }
      break;
    default: return false;
  }
  return true;
}

}  // namespace

std::uint64_t WholeRowsBytes(std::int64_t width, std::int64_t height, std::uint64_t fileBytes) {
  // The file, the IDAT data gathered from it and the scanlines.
  const std::uint64_t bytes = 2 * fileBytes + ScanlineBytes(width, height);
  return bytes <= kWholeRowsLimit ? bytes : 0;
}

bool DecodeWholeRows(std::span<const std::uint8_t> file, BitmapHandle& bitmap) {
  if (WholeRowsBytes(bitmap.Width, bitmap.Height, file.size()) == 0) return false;
  std::vector<std::uint8_t> stream;
  if (!GatherIdat(file, stream)) return false;

  const std::size_t rowBytes = PackedRowBytes(bitmap.Width);
  const std::size_t total = ScanlineBytes(bitmap.Width, bitmap.Height);
  // Heap memory in small pages, counted in the conversion's admission
  // (WholeRowsBytes): the pixel storage's huge pages cost far more whenever
  // the hypervisor has taken their memory back (up to 45 ms for 16 MB,
  // against 7 to 10 ms of small-page faults).
  const std::unique_ptr<std::uint8_t[]> scanlines(new (std::nothrow) std::uint8_t[total]);
  if (!scanlines) return false;
  const std::unique_ptr<libdeflate_decompressor, DecompressorFree> inflater(libdeflate_alloc_decompressor());
  // Exactly the scanlines: a stream that ends before them or holds more
  // fails, as does a wrong zlib header or Adler-32.
  if (!inflater || libdeflate_zlib_decompress(inflater.get(), stream.data(), stream.size(), scanlines.get(), total,
                                              nullptr) != LIBDEFLATE_SUCCESS)
    return false;

  const std::vector<std::uint8_t> zeroRow(rowBytes);
  const std::uint8_t* previous = zeroRow.data();
  std::uint8_t* line = scanlines.get();
  for (std::int32_t y = 0; y < bitmap.Height; ++y, line += rowBytes + 1) {
    std::uint8_t* pixels = line + 1;
    if (!Unfilter(line[0], pixels, previous, rowBytes)) return false;
    std::memcpy(bitmap.Row(y), pixels, rowBytes);
    InvertBytes(bitmap.Row(y), rowBytes);  // PNG gray: 0 is black
    previous = pixels;
  }
  return true;
}

}  // namespace cals_tool
