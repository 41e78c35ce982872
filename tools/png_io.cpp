// libspng glue: decode from the file row by row, to packed 1-bit or through RGBA.
// SPDX-License-Identifier: MIT
#include "tools/png_io.h"

#include <spng.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "tools/bit_ops.h"
#include "tools/file_bytes.h"
#include "tools/image_limits.h"
#include "tools/png_whole_rows.h"
#include "tools/tool_error.h"

namespace cals_tool {
namespace {

constexpr std::size_t kChunkLimit = 64u << 20;

struct CtxDeleter {
  void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};
using Ctx = std::unique_ptr<spng_ctx, CtxDeleter>;

void Check(int rc, const char* what) {
  if (rc != 0) throw ToolError(std::string(what) + ": " + spng_strerror(rc));
}

// The last row's call reports the end of the image, which is no error.
int RowResult(int rc) { return rc == SPNG_EOI ? 0 : rc; }

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// A decoder reading the file as it goes (nothing past what the image needs),
// its header read and described.
struct PngReader {
  std::unique_ptr<std::FILE, FileCloser> file;
  Ctx ctx;
  PngHeader header;

  explicit PngReader(const std::string& path) : file(std::fopen(path.c_str(), "rb")), ctx(spng_ctx_new(0)) {
    if (!file) throw SystemError("cannot open");
    if (!ctx) throw ToolError("cannot create a PNG decoder");
    struct stat st {};
    if (::fstat(::fileno(file.get()), &st) == 0 && st.st_size > 0) header.fileBytes = static_cast<std::uint64_t>(st.st_size);
    Check(spng_set_image_limits(ctx.get(), kLargestSide, kLargestSide), "PNG");
    // Ancillary chunks are held in memory whole: bound them (image data is not).
    Check(spng_set_chunk_limits(ctx.get(), kChunkLimit, kChunkLimit), "PNG");
    Check(spng_set_png_file(ctx.get(), file.get()), "PNG");
    spng_ihdr ihdr{};
    Check(spng_get_ihdr(ctx.get(), &ihdr), "PNG header");
    header.width = ihdr.width;
    header.height = ihdr.height;
    header.interlaced = ihdr.interlace_method != 0;
    header.oneBitRows = ihdr.bit_depth == 1 && ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE && !header.interlaced;
    static const char* const kTypes[] = {"gray", "", "RGB", "palette", "gray+alpha", "", "RGBA"};
    header.kind =
        ihdr.bit_depth == 1 && ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE
            ? "1-bit PNG"
            : std::to_string(ihdr.bit_depth) + "-bit " + (ihdr.color_type <= 6 ? kTypes[ihdr.color_type] : "") + " PNG";
  }
};

// The whole file through the reader's own descriptor (not zeroed first:
// every byte is read over), or nothing when it cannot be read or is no
// longer the size it was.
struct FileBytes {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t size = 0;
};
FileBytes WholeFile(const PngReader& png) {
  FileBytes file{std::make_unique_for_overwrite<std::uint8_t[]>(png.header.fileBytes), png.header.fileBytes};
  const int fd = ::fileno(png.file.get());
  for (std::size_t done = 0; done < file.size;) {
    const ssize_t n = ::pread(fd, file.bytes.get() + done, file.size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    done += static_cast<std::size_t>(n);
  }
  return file;
}

}  // namespace

PngHeader ReadPngHeader(const std::string& path) {
  PngReader png(path);
  return png.header;
}

DecodedImage DecodePng(const std::string& path, std::optional<int> threshold) {
  PngReader png(path);
  spng_ctx* ctx = png.ctx.get();
  DecodedImage out;
  spng_phys phys{};
  if (spng_get_phys(ctx, &phys) == 0 && phys.unit_specifier == 1) {
    out.xDpi = static_cast<std::int32_t>(std::lround(phys.ppu_x * 0.0254));
    out.yDpi = static_cast<std::int32_t>(std::lround(phys.ppu_y * 0.0254));
  }
  const PngHeader& h = png.header;
  const auto width = static_cast<std::int32_t>(h.width), height = static_cast<std::int32_t>(h.height);
  const bool tryWhole = h.oneBitRows && WholeRowsBytes(h.width, h.height, h.fileBytes) != 0;
  BitmapHandle b = AllocateBitmap(width, height, tryWhole ? WholeRowsWorkBytes(width, height) : 0);
  const std::size_t rowBytes = PackedRowBytes(h.width);
  out.kind = h.kind;
  if (h.oneBitRows) {
    bool whole = false;
    if (tryWhole) {
      const FileBytes file = WholeFile(png);
      whole = DecodeWholeRows({file.bytes.get(), file.size}, b);
    }
    if (!whole) {
      Check(spng_decode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_DECODE_PROGRESSIVE), "PNG data");
      for (std::int32_t y = 0; y < b.Height; ++y) {
        Check(RowResult(spng_decode_row(ctx, b.Row(y), rowBytes)), "PNG data");
        InvertBytes(b.Row(y), rowBytes);  // PNG gray: 0 is black
      }
    }
  } else {
    const GrayToBits binarise(threshold, out.kind);
    std::vector<std::uint8_t> gray(static_cast<std::size_t>(h.width));
    auto settle = [&](const std::uint8_t* rgba, std::int32_t y) {
      for (std::size_t x = 0; x < gray.size(); ++x, rgba += 4)
        gray[x] = GrayOverWhite(rgba[0], rgba[1], rgba[2], rgba[3]);
      binarise.Row(gray.data(), h.width, b.Row(y));
    };
    if (!h.interlaced) {
      std::vector<std::uint8_t> rgba(static_cast<std::size_t>(h.width) * 4);
      Check(spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE), "PNG data");
      for (std::int32_t y = 0; y < b.Height; ++y) {
        Check(RowResult(spng_decode_row(ctx, rgba.data(), rgba.size())), "PNG data");
        settle(rgba.data(), y);
      }
    } else {
      // Passes fill the rows out of order: the whole image is held once, as
      // a 32-bit bitmap so that it counts against the pixel budget.
      BitmapHandle rgba;
      const auto status = rgba.Allocate(b.Width, b.Height, 32);
      if (status != Orbimatix::Kernel::status::kSuccess) throw StatusError(status);
      Check(spng_decode_image(ctx, rgba.Pixels(), rgba.SizeBytes(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS), "PNG data");
      for (std::int32_t y = 0; y < b.Height; ++y) settle(rgba.Row(y), y);
    }
  }
  out.bitmap = std::move(b);
  return out;
}

}  // namespace cals_tool
