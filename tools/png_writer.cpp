// WritePng: the PNG chunks (signature, IHDR, pHYs, IDAT per band, IEND) around a band-parallel zlib stream of the rows.
// SPDX-License-Identifier: MIT
#include <libdeflate.h>

#include <string_view>
#include <thread>
#include <vector>

#include "tools/band_deflate.h"
#include "tools/bit_ops.h"
#include "tools/file_bytes.h"
#include "tools/png_io.h"
#include "tools/png_scanline.h"

namespace cals_tool {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t kBitDepth = 1, kGrayscale = 0;  // IHDR: 1-bit gray; deflate, adaptive filtering, no interlace
constexpr std::uint8_t kUnitMetre = 1;                 // pHYs: pixels per metre

// Most significant byte first, the order PNG uses for its integers: 0x01020304 is appended as 01
// 02 03 04.
void PutBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Appends one chunk: length, type, data, CRC-32 of type and data.
void AppendChunk(std::vector<std::uint8_t>& out, std::string_view type, const std::uint8_t* data, std::size_t size) {
  PutBigEndian32(out, static_cast<std::uint32_t>(size));
  // Kept as an index, not a pointer, because the inserts below may move the vector's storage. The
  // CRC starts here and so leaves out the length field; its 4 is the size of the type, which must
  // therefore be four characters.
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data, data + size);
  PutBigEndian32(out, libdeflate_crc32(0, out.data() + typeAt, 4 + size));
}

}  // namespace

// Writes the file front to back: signature and header chunks in one piece, then an IDAT chunk for
// each piece DeflateScanlines hands over, then IEND.
void WritePng(int fd, const BitmapHandle& b, const std::string& path, unsigned threads) {
  std::vector<std::uint8_t> head(kSignature, kSignature + sizeof kSignature);
  std::vector<std::uint8_t> ihdr;
  PutBigEndian32(ihdr, static_cast<std::uint32_t>(b.Width));
  PutBigEndian32(ihdr, static_cast<std::uint32_t>(b.Height));
  ihdr.insert(ihdr.end(), {kBitDepth, kGrayscale, 0, 0, 0});
  AppendChunk(head, "IHDR", ihdr.data(), ihdr.size());
  // Without a horizontal resolution, or with either one above the limit, pHYs is left out
  // altogether. A missing vertical resolution takes the horizontal one.
  if (b.XResolution > 0 && b.XResolution <= kPngLargestDpi && b.YResolution <= kPngLargestDpi) {
    std::vector<std::uint8_t> phys;
    PutBigEndian32(phys, PixelsPerMetre(b.XResolution));
    PutBigEndian32(phys, PixelsPerMetre(b.YResolution > 0 ? b.YResolution : b.XResolution));
    phys.push_back(kUnitMetre);
    AppendChunk(head, "pHYs", phys.data(), phys.size());
  }
  WriteAll(fd, head.data(), head.size(), path);

  const std::size_t rowBytes = PackedRowBytes(b.Width);
  const std::uint8_t mask = LastByteMask(b.Width);
  // Only reads the bitmap and writes only to `out`, so calls for different rows do not disturb
  // each other. Row 0 has no row above it and passes null.
  const ScanlineFill fill = [&](std::uint32_t y, std::uint8_t* out) {
    const auto row = static_cast<std::int32_t>(y);
    FillScanline(b.Row(row), row > 0 ? b.Row(row - 1) : nullptr, rowBytes, mask, out);
  };
  std::vector<std::uint8_t> chunk;
  // `chunk` is reused from piece to piece and each is written at once, so calls must come one at a
  // time and in stream order.
  const StreamPiece emit = [&](const std::uint8_t* data, std::size_t size) {
    chunk.clear();
    AppendChunk(chunk, "IDAT", data, size);
    WriteAll(fd, chunk.data(), chunk.size(), path);
  };
  // The extra byte of each scanline holds its filter type. hardware_concurrency may return 0 when
  // the count is unknown, hence the floor of one thread.
  DeflateScanlines(static_cast<std::uint32_t>(b.Height), rowBytes + 1, fill, emit,
                   threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency()));

  std::vector<std::uint8_t> tail;
  AppendChunk(tail, "IEND", nullptr, 0);
  WriteAll(fd, tail.data(), tail.size(), path);
}

}  // namespace cals_tool
