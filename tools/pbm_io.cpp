// PNM parsing from a byte stream, gzip'd or not (header tokens with comments, raster row by row), and P4 output.
// SPDX-License-Identifier: MIT
#include "tools/pbm_io.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tools/bit_ops.h"
#include "tools/byte_source.h"
#include "tools/direct_writer.h"
#include "tools/file_bytes.h"
#include "tools/image_limits.h"
#include "tools/tool_error.h"

namespace cals_tool {
namespace {

// The file's bytes (inflated when it is gzip'd, see OpenByteSource) through
// a 128 KiB buffer, never read further than asked for.
class PnmStream {
 public:
  explicit PnmStream(const std::string& path)
      : source_(OpenByteSource(path)), buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(kBufferBytes)) {}

  // The next byte, or -1 at the end.
  int Get() {
    if (at_ == held_ && !Refill()) return -1;
    return buffer_[at_++];
  }
  // Exactly `size` bytes or a "truncated" error naming `what`: from the
  // buffer, refilled for short reads; what a long one still lacks comes
  // straight from the source.
  void Read(std::uint8_t* to, std::size_t size, const char* what) {
    while (size > 0) {
      if (at_ == held_) {
        if (size >= kBufferBytes) {
          if (source_->Read(to, size) < size) break;
          return;
        }
        if (!Refill()) break;
      }
      const std::size_t n = std::min(size, held_ - at_);
      std::memcpy(to, buffer_.get() + at_, n);
      at_ += n;
      to += n;
      size -= n;
    }
    if (size > 0) throw ToolError(std::string(what) + " data truncated");
  }
  // After the header's last number: skips white space and comments, returns the next byte.
  int SkipSpaceAndComments() {
    for (;;) {
      int c = Get();
      if (c == '#') {
        while (c >= 0 && c != '\n') c = Get();
      } else if (c < 0 || !std::isspace(c)) {
        return c;
      }
    }
  }
  // A decimal number of up to 9 digits; the byte that ends it is consumed,
  // which for the last header number is the single white space before the
  // raster.
  std::int64_t Number() {
    int c = SkipSpaceAndComments();
    std::int64_t v = 0;
    int digits = 0;
    for (; c >= 0 && std::isdigit(c) && digits < 9; c = Get(), ++digits) v = v * 10 + (c - '0');
    if (digits == 0) throw ToolError("malformed PNM header");
    return v;
  }

 private:
  static constexpr std::size_t kBufferBytes = 128 * 1024;
  bool Refill() {
    held_ = source_->Read(buffer_.get(), kBufferBytes);
    at_ = 0;
    return held_ != 0;
  }
  std::unique_ptr<ByteSource> source_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t at_ = 0, held_ = 0;
};

PnmHeader HeaderOf(PnmStream& in) {
  PnmHeader h;
  const int p = in.Get(), variant = in.Get();
  if (p != 'P' || variant < 0 || std::strchr("1456", variant) == nullptr)
    throw ToolError(p == 'P' && variant >= 0 ? std::string("unsupported PNM variant P") + static_cast<char>(variant)
                                             : "not a PNM image");
  h.variant = static_cast<char>(variant);
  h.width = in.Number();
  h.height = in.Number();
  CheckLargestSide(h.width, h.height, "PNM");
  if (h.variant == '5' || h.variant == '6') {
    h.maxval = static_cast<int>(in.Number());
    if (h.maxval < 1 || h.maxval > 255) throw ToolError("PNM maxval above 255 is not supported");
  }
  return h;
}

}  // namespace

PnmHeader ReadPnmHeader(const std::string& path) {
  PnmStream in(path);
  return HeaderOf(in);
}

DecodedImage DecodePnm(const std::string& path, std::optional<int> threshold) {
  PnmStream in(path);
  const PnmHeader h = HeaderOf(in);
  DecodedImage out;
  BitmapHandle b = AllocateBitmap(static_cast<std::int32_t>(h.width), static_cast<std::int32_t>(h.height));
  const std::size_t rowBytes = PackedRowBytes(h.width);
  if (h.variant == '4') {
    out.kind = "PBM";
    if (b.Stride() == rowBytes)  // rows back to back, as in the file: one read
      in.Read(b.Pixels(), b.SizeBytes(), "PBM");
    else
      for (std::int32_t y = 0; y < b.Height; ++y) in.Read(b.Row(y), rowBytes, "PBM");
  } else if (h.variant == '1') {
    out.kind = "PBM";
    for (std::int32_t y = 0; y < b.Height; ++y) {
      std::uint8_t* row = b.Row(y);
      for (std::int64_t x = 0; x < h.width; ++x) {
        const int v = in.SkipSpaceAndComments();
        if (v < 0) throw ToolError("PBM data truncated");
        if (v != '0' && v != '1') throw ToolError("malformed plain PBM data");
        if (v == '1') row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
      }
    }
  } else {
    out.kind = h.variant == '6' ? "PPM colour" : "PGM gray";
    const GrayToBits binarise(threshold, out.kind);
    const std::size_t channels = h.variant == '6' ? 3 : 1;
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(h.width) * channels),
        gray(static_cast<std::size_t>(h.width));
    for (std::int32_t y = 0; y < b.Height; ++y) {
      in.Read(samples.data(), samples.size(), "PNM");
      for (std::size_t x = 0; x < gray.size(); ++x) {
        const std::uint8_t* p = &samples[x * channels];
        const unsigned v = channels == 3 ? GrayOverWhite(p[0], p[1], p[2]) : p[0];
        gray[x] = static_cast<std::uint8_t>(v * 255u / static_cast<unsigned>(h.maxval));
      }
      binarise.Row(gray.data(), h.width, b.Row(y));
    }
  }
  out.bitmap = std::move(b);
  return out;
}

void WritePbm(int fd, const BitmapHandle& b, const std::string& path) {
  const std::string header = "P4\n" + std::to_string(b.Width) + " " + std::to_string(b.Height) + "\n";
  const std::size_t rowBytes = PackedRowBytes(b.Width);
  // A width that is a multiple of 32: rows of whole bytes back to back,
  // so the bitmap is the PBM body as it is.
  const bool wholeBytes = b.Stride() == rowBytes && b.Width % 8 == 0;
  const bool direct = std::uint64_t{rowBytes} * static_cast<std::uint64_t>(b.Height) >= kDirectFrom;
  if (wholeBytes && !direct) {
    WriteAll(fd, {{header.data(), header.size()}, {b.Pixels(), b.SizeBytes()}}, path);
    return;
  }
  DirectWriter out(fd, path, direct);
  out.Append(header.data(), header.size());
  if (wholeBytes) {
    out.Append(b.Pixels(), b.SizeBytes());
  } else {
    const std::uint8_t mask = LastByteMask(b.Width);
    for (std::int32_t y = 0; y < b.Height; ++y) {
      out.Append(b.Row(y), rowBytes - 1);
      const std::uint8_t last = b.Row(y)[rowBytes - 1] & mask;
      out.Append(&last, 1);
    }
  }
  out.Finish();
}

}  // namespace cals_tool
