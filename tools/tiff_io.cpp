// libtiff glue: messages captured per thread, bilevel scanlines read as they are, G4 output.
#include "tools/tiff_io.h"

#include <tiffio.h>
#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "tools/bit_ops.h"
#include "tools/image_limits.h"
#include "tools/orientation_ops.h"
#include "tools/tool_error.h"

namespace cals_tool {
namespace {

thread_local std::string t_lastError;

void OnError(const char* module, const char* fmt, va_list ap) {
  char buf[512];
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  t_lastError = (module != nullptr ? std::string(module) + ": " : std::string()) + buf;
}
void OnWarning(const char*, const char*, va_list) {}

void InstallHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetErrorHandler(OnError);
    TIFFSetWarningHandler(OnWarning);
  });
}

ToolError TiffError(const std::string& what) {
  return ToolError(t_lastError.empty() ? what : what + " (" + t_lastError + ")");
}

struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

std::int32_t DpiOf(TIFF* tif) {
  float xres = 0;
  std::uint16_t unit = RESUNIT_INCH;
  if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres) != 1 || !(xres > 0)) return 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (unit == RESUNIT_CENTIMETER) xres *= 2.54f;
  if (unit == RESUNIT_NONE) return 0;
  return static_cast<std::int32_t>(std::lround(xres));
}

}  // namespace

DecodedImage DecodeTiff(const std::string& path) {
  InstallHandlers();
  t_lastError.clear();
  TiffPtr tif(TIFFOpen(path.c_str(), "r"));
  if (!tif) throw TiffError("cannot read TIFF");
  std::uint32_t w = 0, h = 0;
  std::uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISWHITE, orientation = ORIENTATION_TOPLEFT;
  TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ORIENTATION, &orientation);
  CheckLargestSide(w, h, "TIFF");
  if (orientation < 1 || orientation > 8) orientation = ORIENTATION_TOPLEFT;

  DecodedImage out;
  out.dpi = DpiOf(tif.get());
  const bool bilevel = bps == 1 && spp == 1 &&
                       (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK);
  if (bilevel && !TIFFIsTiled(tif.get())) {
    out.kind = "bilevel TIFF";
    BitmapHandle b = AllocateBitmap(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
    const tmsize_t lineBytes = TIFFScanlineSize(tif.get());
    std::vector<std::uint8_t> line(static_cast<std::size_t>(lineBytes));
    const std::size_t rowBytes = PackedRowBytes(w);
    for (std::uint32_t y = 0; y < h; ++y) {
      if (TIFFReadScanline(tif.get(), line.data(), y, 0) < 0) throw TiffError("damaged TIFF data");
      std::uint8_t* row = b.Row(static_cast<std::int32_t>(y));
      std::memcpy(row, line.data(), std::min(rowBytes, line.size()));
      if (photometric == PHOTOMETRIC_MINISBLACK) InvertBytes(row, rowBytes);
    }
    b.XResolution = b.YResolution = out.dpi;
    out.bitmap = UprightFromTiff(std::move(b), orientation);
    return out;
  }
  if (orientation > 4) throw ToolError("colour or gray TIFF with Orientation " + std::to_string(orientation) +
                                       " is not supported");
  out.kind = std::to_string(bps) + "-bit " + std::to_string(spp) + "-sample TIFF";
  const std::size_t count = static_cast<std::size_t>(w) * h;
  std::vector<std::uint32_t> rgba(count);
  if (TIFFReadRGBAImageOriented(tif.get(), w, h, rgba.data(), ORIENTATION_TOPLEFT, 0) != 1)
    throw TiffError("cannot decode TIFF");
  GrayImage gray{static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), std::vector<std::uint8_t>(count)};
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t p = rgba[i];
    gray.pixels[i] = GrayOverWhite(TIFFGetR(p), TIFFGetG(p), TIFFGetB(p), TIFFGetA(p));
  }
  SettleGray(out, std::move(gray));
  return out;
}

void WriteTiffG4(int fd, const BitmapHandle& b, int orientation, const std::string& path) {
  InstallHandlers();
  t_lastError.clear();
  // libtiff closes the descriptor it is given; the caller keeps `fd` for
  // the final fsync.
  const int own = ::dup(fd);
  if (own < 0) throw SystemError("cannot write " + path);
  TiffPtr tif(TIFFFdOpen(own, path.c_str(), "w"));
  if (!tif) {
    ::close(own);
    throw TiffError("cannot write TIFF " + path);
  }
  TIFF* t = tif.get();
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(b.Width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(b.Height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ORIENTATION, orientation);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(b.Height));
  if (b.XResolution > 0) {
    TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(b.XResolution));
    TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(b.YResolution > 0 ? b.YResolution : b.XResolution));
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  }
  const std::size_t rowBytes = PackedRowBytes(b.Width);
  std::vector<std::uint8_t> line(rowBytes);
  for (std::int32_t y = 0; y < b.Height; ++y) {
    std::memcpy(line.data(), b.Row(y), rowBytes);
    line[rowBytes - 1] &= LastByteMask(b.Width);
    if (TIFFWriteScanline(t, line.data(), static_cast<std::uint32_t>(y), 0) != 1)
      throw TiffError("cannot write TIFF " + path);
  }
  if (TIFFFlush(t) != 1) throw TiffError("cannot write TIFF " + path);
}

}  // namespace cals_tool
