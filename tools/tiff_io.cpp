// libtiff glue: messages captured per thread, bilevel scanlines read as they are, G4 output.
// SPDX-License-Identifier: MIT
#include "tools/tiff_io.h"

#include <tiffio.h>
#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "faxcoder/g4/g4.h"
#include "tools/bit_ops.h"
#include "tools/image_limits.h"
#include "tools/orientation_ops.h"
#include "tools/stored_g4.h"
#include "tools/tool_error.h"

namespace cals_tool {
namespace {

// libtiff's last message on this thread. Initial-exec: the 32 bytes sit in
// the static TLS room that the C library keeps for modules loaded later,
// reached without __tls_get_addr. A block that call allocated lands where
// the leak checker of the GCC 12 sanitizer run time (CI's) takes it for an
// older C library's layout whenever it starts 16 bytes into a page, and its
// exit-time check then dies reading a header that is not there.
thread_local std::string t_lastError __attribute__((tls_model("initial-exec")));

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

std::int32_t DpiOf(TIFF* tif, ttag_t tag) {
  float res = 0;
  std::uint16_t unit = RESUNIT_INCH;
  if (TIFFGetField(tif, tag, &res) != 1 || !(res > 0)) return 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (unit == RESUNIT_CENTIMETER) res *= 2.54f;
  if (unit == RESUNIT_NONE || !(res < 2147483647.0f)) return 0;
  return static_cast<std::int32_t>(std::lround(res));
}

// The page's G4 strips through the codec, top to bottom, into one bitmap of
// width x height; nullopt when the strips are no T.6 this coder reads (then
// libtiff decodes them). Each strip is a G4 image of its own rows.
// `onlyStrip` gets a single strip's data that holds the page's lines only.
std::optional<BitmapHandle> DecodeG4Strips(TIFF* tif, const CodecModule& codec, std::uint32_t w, std::uint32_t h,
                                           std::vector<std::uint8_t>* onlyStrip) {
  std::uint16_t compression = COMPRESSION_NONE, fillOrder = FILLORDER_MSB2LSB;
  std::uint32_t options = 0, rowsPerStrip = h;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  if (compression != COMPRESSION_CCITTFAX4) return std::nullopt;
  TIFFGetFieldDefaulted(tif, TIFFTAG_GROUP4OPTIONS, &options);
  if ((options & GROUP4OPT_UNCOMPRESSED) != 0) return std::nullopt;  // uncompressed mode: not T.6 as our coder reads it
  TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fillOrder);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  if (rowsPerStrip == 0 || rowsPerStrip > h) rowsPerStrip = h;
  const std::uint32_t strips = TIFFNumberOfStrips(tif);
  if (strips != (h + rowsPerStrip - 1) / rowsPerStrip) throw TiffError("damaged TIFF strip table");

  BitmapHandle page;
  for (std::uint32_t s = 0; s < strips; ++s) {
    const std::uint32_t first = s * rowsPerStrip;
    const std::uint32_t rows = std::min(rowsPerStrip, h - first);
    const tmsize_t stated = TIFFRawStripSize(tif, s);
    if (stated < 0) throw TiffError("damaged TIFF strip table");
    // A strip that states more bytes than the longest coding of its rows
    // holds nothing of them past that: the rest is not read.
    const auto size = static_cast<tmsize_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(stated),
                                                                    g4::MostCodedBytes(w, rows)));
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(size));
    if (size > 0 && TIFFReadRawStrip(tif, s, raw.data(), size) != size) throw TiffError("damaged TIFF data");
    if (fillOrder == FILLORDER_LSB2MSB) ReverseBitsOfBytes(raw.data(), raw.size());
    if (strips == 1) {
      if (onlyStrip == nullptr)
        return codec.DecodeG4(std::move(raw), static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
      Orbimatix::Kernel::Codecs::G4CodingExtent extent;
      BitmapHandle whole = codec.DecodeG4(raw, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), &extent);
      *onlyStrip = OnlyTheImage(std::move(raw), extent);
      return whole;
    }
    if (s == 0) page = AllocateBitmap(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
    const BitmapHandle strip =
        codec.DecodeG4(std::move(raw), static_cast<std::int32_t>(w), static_cast<std::int32_t>(rows));
    for (std::uint32_t y = 0; y < rows; ++y)
      std::memcpy(page.Row(static_cast<std::int32_t>(first + y)), strip.Row(static_cast<std::int32_t>(y)),
                  page.Stride());
  }
  return page;
}

}  // namespace

void CloseTiff(TIFF* tif) {
  if (tif != nullptr) TIFFClose(tif);
}

TiffPages::TiffPages(const std::string& path) : tif_(nullptr, CloseTiff) {
  InstallHandlers();
  t_lastError.clear();
  tif_.reset(TIFFOpen(path.c_str(), "r"));
  if (!tif_) throw TiffError("cannot read TIFF");
  count_ = TIFFNumberOfDirectories(tif_.get());
  if (count_ == 0) throw TiffError("TIFF without an image");
}

TiffPages::~TiffPages() = default;

TiffHeader TiffPages::Header(std::size_t page) {
  t_lastError.clear();
  if (page >= count_ || TIFFSetDirectory(tif_.get(), static_cast<tdir_t>(page)) != 1)
    throw TiffError("cannot read TIFF page " + std::to_string(page + 1));
  TIFF* const tif = tif_.get();
  std::uint32_t w = 0, h = 0;
  std::uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISWHITE, orientation = ORIENTATION_TOPLEFT;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  CheckLargestSide(w, h, "TIFF");
  TiffHeader header;
  header.width = w;
  header.height = h;
  header.orientation = orientation >= 1 && orientation <= 8 ? orientation : ORIENTATION_TOPLEFT;
  header.minIsBlack = photometric == PHOTOMETRIC_MINISBLACK;
  header.bilevel = bps == 1 && spp == 1 &&
                   (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK) &&
                   !TIFFIsTiled(tif);
  header.kind = header.bilevel ? "bilevel TIFF" : std::to_string(bps) + "-bit " + std::to_string(spp) + "-sample TIFF";
  return header;
}

DecodedImage TiffPages::Decode(std::size_t page, const CodecModule& codec, std::optional<int> threshold,
                               std::vector<std::uint8_t>* storedG4) {
  if (storedG4 != nullptr) storedG4->clear();
  const TiffHeader header = Header(page);
  TIFF* const tif = tif_.get();
  const auto w = static_cast<std::uint32_t>(header.width), h = static_cast<std::uint32_t>(header.height);
  DecodedImage out;
  out.kind = header.kind;
  out.xDpi = DpiOf(tif, TIFFTAG_XRESOLUTION);
  out.yDpi = DpiOf(tif, TIFFTAG_YRESOLUTION);
  if (header.bilevel) {
    const bool exactG4 = !header.minIsBlack && header.orientation == ORIENTATION_TOPLEFT;
    std::optional<BitmapHandle> coded = DecodeG4Strips(tif, codec, w, h, exactG4 ? storedG4 : nullptr);
    BitmapHandle b =
        coded ? std::move(*coded) : AllocateBitmap(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
    const std::size_t rowBytes = PackedRowBytes(w);
    if (coded) {
      if (header.minIsBlack)
        for (std::uint32_t y = 0; y < h; ++y) InvertBytes(b.Row(static_cast<std::int32_t>(y)), rowBytes);
    } else {
      const tmsize_t lineBytes = TIFFScanlineSize(tif);
      std::vector<std::uint8_t> line(static_cast<std::size_t>(lineBytes));
      for (std::uint32_t y = 0; y < h; ++y) {
        if (TIFFReadScanline(tif, line.data(), y, 0) < 0) throw TiffError("damaged TIFF data");
        std::uint8_t* row = b.Row(static_cast<std::int32_t>(y));
        std::memcpy(row, line.data(), std::min(rowBytes, line.size()));
        if (header.minIsBlack) InvertBytes(row, rowBytes);
      }
    }
    out.bitmap = UprightFromTiff(std::move(b), header.orientation);
    return out;
  }
  if (header.orientation > 4)
    throw ToolError("colour or gray TIFF with Orientation " + std::to_string(header.orientation) + " is not supported");
  // libtiff's RGBA reader fills the whole raster: it is held as a 32-bit
  // bitmap (rows of exactly 4 x width bytes), so it counts against the pixel
  // budget and a header claiming more than the budget is refused before it.
  BitmapHandle rgba;
  const auto status = rgba.Allocate(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), 32);
  if (status != Orbimatix::Kernel::status::kSuccess) throw StatusError(status);
  auto* pixels = reinterpret_cast<std::uint32_t*>(rgba.Pixels());
  if (TIFFReadRGBAImageOriented(tif, w, h, pixels, ORIENTATION_TOPLEFT, 0) != 1)
    throw TiffError("cannot decode TIFF");
  BitmapHandle b = AllocateBitmap(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
  const GrayToBits binarise(threshold, out.kind);
  std::vector<std::uint8_t> gray(w);
  for (std::int32_t y = 0; y < b.Height; ++y) {
    const auto* p = reinterpret_cast<const std::uint32_t*>(rgba.Row(y));
    for (std::uint32_t x = 0; x < w; ++x)
      gray[x] = GrayOverWhite(TIFFGetR(p[x]), TIFFGetG(p[x]), TIFFGetB(p[x]), TIFFGetA(p[x]));
    binarise.Row(gray.data(), w, b.Row(y));
  }
  out.bitmap = std::move(b);
  return out;
}

TiffG4Writer::TiffG4Writer(int fd, const std::string& path) : tif_(nullptr, CloseTiff), path_(path) {
  InstallHandlers();
  t_lastError.clear();
  // libtiff closes the descriptor it is given; the caller keeps `fd` for
  // the final fsync.
  const int own = ::dup(fd);
  if (own < 0) throw SystemError("cannot write " + path);
  tif_.reset(TIFFFdOpen(own, path.c_str(), "w"));
  if (!tif_) {
    ::close(own);
    throw TiffError("cannot write TIFF " + path);
  }
}

TiffG4Writer::~TiffG4Writer() = default;

void TiffG4Writer::AddPage(const BitmapHandle& b, const std::vector<std::uint8_t>& g4, int orientation,
                           const TiffPageText& text) {
  t_lastError.clear();
  TIFF* const t = tif_.get();
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(b.Width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(b.Height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(t, TIFFTAG_GROUP4OPTIONS, 0);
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
  if (!text.documentName.empty()) TIFFSetField(t, TIFFTAG_DOCUMENTNAME, text.documentName.c_str());
  if (!text.pageName.empty()) TIFFSetField(t, TIFFTAG_PAGENAME, text.pageName.c_str());
  if (!text.imageDescription.empty()) TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, text.imageDescription.c_str());
  TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
  // One raw strip: libtiff codes nothing, it files the bytes and their count.
  if (TIFFWriteRawStrip(t, 0, const_cast<std::uint8_t*>(g4.data()), static_cast<tmsize_t>(g4.size())) !=
      static_cast<tmsize_t>(g4.size()))
    throw TiffError("cannot write TIFF " + path_);
  if (TIFFWriteDirectory(t) != 1) throw TiffError("cannot write TIFF " + path_);
}

void TiffG4Writer::Finish() {
  if (TIFFFlush(tif_.get()) != 1) throw TiffError("cannot write TIFF " + path_);
}

}  // namespace cals_tool
