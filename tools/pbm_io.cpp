// PNM parsing (header tokens with comments, raster by format) and P4 output in large writes.
#include "tools/pbm_io.h"

#include <cctype>
#include <cstring>
#include <string>

#include "tools/bit_ops.h"
#include "tools/file_bytes.h"
#include "tools/image_limits.h"
#include "tools/tool_error.h"

namespace cals_tool {
namespace {

struct Cursor {
  const std::vector<std::uint8_t>& b;
  std::size_t pos = 2;

  void SkipSpaceAndComments() {
    while (pos < b.size()) {
      if (b[pos] == '#') {
        while (pos < b.size() && b[pos] != '\n') ++pos;
      } else if (std::isspace(b[pos])) {
        ++pos;
      } else {
        break;
      }
    }
  }
  long Number() {
    SkipSpaceAndComments();
    long v = 0;
    std::size_t start = pos;
    while (pos < b.size() && std::isdigit(b[pos]) && pos - start < 9) v = v * 10 + (b[pos++] - '0');
    if (pos == start) throw ToolError("malformed PNM header");
    return v;
  }
};

}  // namespace

DecodedImage DecodePnm(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 3 || bytes[0] != 'P') throw ToolError("not a PNM file");
  const char kind = static_cast<char>(bytes[1]);
  Cursor c{bytes};
  DecodedImage out;
  const long w = c.Number(), h = c.Number();
  CheckLargestSide(w, h, "PNM");
  if (kind == '4' || kind == '1') {
    out.kind = "PBM";
    BitmapHandle b = AllocateBitmap(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
    const std::size_t rowBytes = PackedRowBytes(w);
    if (kind == '4') {
      ++c.pos;  // the single white-space byte after the height
      if (c.pos + rowBytes * static_cast<std::size_t>(h) > bytes.size()) throw ToolError("PBM data truncated");
      for (long y = 0; y < h; ++y) std::memcpy(b.Row(static_cast<std::int32_t>(y)), &bytes[c.pos + rowBytes * y], rowBytes);
    } else {
      for (long y = 0; y < h; ++y) {
        std::uint8_t* row = b.Row(static_cast<std::int32_t>(y));
        for (long x = 0; x < w; ++x) {
          c.SkipSpaceAndComments();
          if (c.pos >= bytes.size()) throw ToolError("PBM data truncated");
          const std::uint8_t v = bytes[c.pos++];
          if (v != '0' && v != '1') throw ToolError("malformed plain PBM data");
          if (v == '1') row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
        }
      }
    }
    out.bitmap = std::move(b);
    return out;
  }
  if (kind != '5' && kind != '6') throw ToolError(std::string("unsupported PNM variant P") + kind);
  const long maxval = c.Number();
  if (maxval < 1 || maxval > 255) throw ToolError("PNM maxval above 255 is not supported");
  ++c.pos;
  const std::size_t channels = kind == '6' ? 3 : 1;
  const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  if (c.pos + count * channels > bytes.size()) throw ToolError("PNM data truncated");
  GrayImage gray{static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), std::vector<std::uint8_t>(count)};
  const std::uint8_t* p = &bytes[c.pos];
  for (std::size_t i = 0; i < count; ++i, p += channels) {
    const unsigned v = channels == 3 ? GrayOverWhite(p[0], p[1], p[2]) : p[0];
    gray.pixels[i] = static_cast<std::uint8_t>(v * 255u / static_cast<unsigned>(maxval));
  }
  out.kind = kind == '6' ? "PPM colour" : "PGM gray";
  SettleGray(out, std::move(gray));
  return out;
}

void WritePbm(int fd, const BitmapHandle& b, const std::string& path) {
  const std::string header = "P4\n" + std::to_string(b.Width) + " " + std::to_string(b.Height) + "\n";
  const std::size_t rowBytes = PackedRowBytes(b.Width);
  const std::uint8_t mask = LastByteMask(b.Width);
  std::vector<std::uint8_t> buf;
  buf.reserve(1 << 20);
  buf.insert(buf.end(), header.begin(), header.end());
  for (std::int32_t y = 0; y < b.Height; ++y) {
    const std::uint8_t* row = b.Row(y);
    buf.insert(buf.end(), row, row + rowBytes);
    buf.back() &= mask;
    if (buf.size() >= (1 << 20) - rowBytes) {
      WriteAll(fd, buf.data(), buf.size(), path);
      buf.clear();
    }
  }
  WriteAll(fd, buf.data(), buf.size(), path);
}

}  // namespace cals_tool
