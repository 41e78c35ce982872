// 1-bit grayscale PNG rows from the file held whole: IDAT chunks checked, inflated at once by libdeflate, unfiltered.
// SPDX-License-Identifier: MIT
#include "tools/png_whole_rows.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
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

// The most bytes deflate's coding can give for one byte of stream (258-byte
// matches at their shortest codes).
constexpr std::uint32_t kDeflateMostExpansion = 1032;

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

std::uint64_t ScanlineBytes(std::int64_t width, std::int64_t height) {
  return (PackedRowBytes(width) + 1) * static_cast<std::uint64_t>(height);
}

struct DecompressorFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// The zlib stream the IDAT chunks carry, gathered in place: each chunk's
// data, its CRC checked first, moved down to follow the previous one's (the
// frames between them are overwritten, the file is not read again). Empty
// when a chunk is cut short or fails its CRC, or there is none. Only the
// IDAT chunks in one run count, as a decoder reading rows sees them; what
// follows them is not read.
std::span<const std::uint8_t> GatherIdat(std::span<std::uint8_t> file) {
  if (file.size() < sizeof kSignature || std::memcmp(file.data(), kSignature, sizeof kSignature) != 0) return {};
  std::uint8_t* stream = nullptr;
  std::size_t gathered = 0;
  for (std::size_t at = sizeof kSignature; file.size() - at >= kChunkFrame;) {
    const std::uint32_t length = BigEndian32(&file[at]);
    if (length > kLargestChunk || file.size() - at - kChunkFrame < length) return {};
    std::uint8_t* type = &file[at + 4];
    const bool idat = std::memcmp(type, "IDAT", 4) == 0;
    if (!idat && stream != nullptr) break;
    if (idat) {
      if (libdeflate_crc32(0, type, std::size_t{length} + 4) != BigEndian32(type + 4 + length)) return {};
      if (stream == nullptr) stream = type + 4;
      // Below the chunk's own data: only bytes already read are overwritten.
      std::memmove(stream + gathered, type + 4, length);
      gathered += length;
    }
    at += kChunkFrame + length;
  }
  return stream != nullptr ? std::span<const std::uint8_t>(stream, gathered) : std::span<const std::uint8_t>();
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

std::size_t WholeRowsWorkBytes(std::int64_t width, std::int64_t height) {
  if (width < 1 || height < 1) return 0;
  const std::uint64_t rows = BitmapHandle::RowBytes(width, 1) * static_cast<std::uint64_t>(height);
  const std::uint64_t scanlines = ScanlineBytes(width, height);
  return scanlines > rows ? static_cast<std::size_t>(scanlines - rows) : 0;
}

std::uint64_t WholeRowsBytes(std::int64_t width, std::int64_t height, std::uint64_t fileBytes) {
  // The file, its IDAT data gathered inside it, and the bitmap's work room.
  const std::uint64_t held = fileBytes + WholeRowsWorkBytes(width, height);
  return held <= kWholeRowsLimit ? held : 0;
}

bool DecodeWholeRows(std::span<std::uint8_t> file, BitmapHandle& bitmap) {
  if (WholeRowsBytes(bitmap.Width, bitmap.Height, file.size()) == 0 || !bitmap.HasPixels() ||
      bitmap.WorkBytes() < WholeRowsWorkBytes(bitmap.Width, bitmap.Height))
    return false;
  const std::span<const std::uint8_t> stream = GatherIdat(file);
  if (stream.empty()) return false;

  // The scanlines are inflated into the bitmap's own storage (its work room
  // takes what the rows' padding does not), unfiltered there and moved to
  // their rows: no buffer of their size is given fresh to the process, one
  // page fault per 4 KiB under a hypervisor that has taken the memory back.
  const std::size_t rowBytes = PackedRowBytes(bitmap.Width);
  const std::size_t total = ScanlineBytes(bitmap.Width, bitmap.Height);
  std::uint8_t* const scanlines = bitmap.Pixels();
  // Deflate codes at most 1032 bytes a byte; libdeflate's fast loop stores
  // whole words and may write a little ahead of what it has decoded, within
  // the room it is given (less than a longest match, 258 bytes, and a few
  // words): the inflate writes no further than the sum.
  constexpr std::uint64_t kInflateWritesAhead = 320;
  const std::size_t reach = static_cast<std::size_t>(
      std::min<std::uint64_t>(total, std::uint64_t{kDeflateMostExpansion} * stream.size() + kInflateWritesAhead));
  const auto whiten = [&bitmap, reach] {  // libspng then writes each row's bytes, not the padding
    std::memset(bitmap.Pixels(), 0, std::min(reach, bitmap.SizeBytes()));
    return false;
  };
  const std::unique_ptr<libdeflate_decompressor, DecompressorFree> inflater(libdeflate_alloc_decompressor());
  if (!inflater) return false;
  // Mapped storage (from 2 MiB; smaller comes present) is made present in
  // one call before the inflate writes it, as far as the stream can reach:
  // a small file that claims a large page costs no memory it cannot fill.
  if (bitmap.Mapped())
    bitmap.PrefaultRows(0, static_cast<std::int32_t>(std::min<std::uint64_t>(
                               bitmap.Height, (reach + bitmap.Stride() - 1) / bitmap.Stride())));
  // Exactly the scanlines: a stream that ends before them or holds more
  // fails, as does a wrong zlib header or Adler-32.
  if (libdeflate_zlib_decompress(inflater.get(), stream.data(), stream.size(), scanlines, total, nullptr) !=
      LIBDEFLATE_SUCCESS)
    return whiten();

  const std::vector<std::uint8_t> zeroRow(rowBytes);
  const std::uint8_t* previous = zeroRow.data();
  for (std::int32_t y = 0; y < bitmap.Height; ++y) {
    std::uint8_t* line = scanlines + static_cast<std::size_t>(y) * (rowBytes + 1);
    if (!Unfilter(line[0], line + 1, previous, rowBytes)) return whiten();
    previous = line + 1;
  }
  // Row y moves from y x (rowBytes + 1) + 1 to y x stride. A stride up to
  // rowBytes + 1 puts every row below its scanline: top down, no row is
  // written over before it moved. A longer stride puts rows 1 on above
  // theirs: bottom up then, each row ending where the next one starts.
  const std::size_t stride = bitmap.Stride();
  const auto place = [&](std::int32_t y) {
    std::uint8_t* row = bitmap.Row(y);
    MoveInverted(row, scanlines + static_cast<std::size_t>(y) * (rowBytes + 1) + 1, rowBytes);
    std::memset(row + rowBytes, 0, stride - rowBytes);
  };
  if (stride <= rowBytes + 1)
    for (std::int32_t y = 0; y < bitmap.Height; ++y) place(y);
  else
    for (std::int32_t y = bitmap.Height - 1; y >= 0; --y) place(y);
  return true;
}

}  // namespace cals_tool
