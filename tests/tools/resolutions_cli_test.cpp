// Resolutions through conversions: both kept where the target states two, noted where it states one or none.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <cstdio>
#include <optional>

#include "tests/tools/bitmap_fixtures.h"
#include "tests/tools/run_process.h"
#include "tests/tools/tool_tree.h"
#include "tools/png_io.h"

namespace {
using namespace cals_test;

// Rows go out as the bitmap holds them: a set bit is black there, which is what MINISWHITE
// declares, so nothing is inverted. A failed open ends only this helper; the calling test runs on.
void WriteTiff(const std::string& path, const BitmapHandle& b, float xDpi, float yDpi) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(t, nullptr);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(b.Width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(b.Height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  // One strip holds the whole image, and the rows below are written into it in ascending order.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(b.Height));
  TIFFSetField(t, TIFFTAG_XRESOLUTION, xDpi);
  TIFFSetField(t, TIFFTAG_YRESOLUTION, yDpi);
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  for (int y = 0; y < b.Height; ++y)
    TIFFWriteScanline(t, const_cast<std::uint8_t*>(b.Row(y)), static_cast<std::uint32_t>(y), 0);
  TIFFClose(t);
}

// A file that won't open, or a tag that is absent, leaves 0, which no TIFF case expects, so it
// shows up as a mismatch. The variables must be floats, because TIFFGetField stores through
// untyped pointers.
std::pair<float, float> TiffResolution(const std::string& path) {
  TIFF* t = TIFFOpen(path.c_str(), "r");
  float x = 0, y = 0;
  if (t != nullptr) {
    TIFFGetField(t, TIFFTAG_XRESOLUTION, &x);
    TIFFGetField(t, TIFFTAG_YRESOLUTION, &y);
    TIFFClose(t);
  }
  return {x, y};
}

// The resolution a one-page PDF's MediaBox gives its image, pixels x 72 / points.
std::pair<int, int> PdfPageResolution(const std::string& path, int width, int height) {
  const std::string pdf = Slurp(path);
  const std::size_t box = pdf.find("/MediaBox [");
  if (box == std::string::npos) return {-1, -1};
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (std::sscanf(pdf.c_str() + box, "/MediaBox [ %lf %lf %lf %lf", &x0, &y0, &x1, &y1) != 4) return {-1, -1};
  // 120 pixels at 204 dpi make a box about 42.35 points wide, and 120 * 72 / 42.35 is 204.01.
  // Rounding to the nearest integer absorbs the decimals lost in the printed box.
  return {static_cast<int>(std::lround(width * 72 / (x1 - x0))),
          static_cast<int>(std::lround(height * 72 / (y1 - y0)))};
}

TEST(Resolutions, BothAreKeptWhereTheTargetStatesTwoAndNotedWhereItCannot) {
  ToolTree tree;
  const std::string work = tree.Work();
  const BitmapHandle page = RandomBitmap(120, 80, 5);
  const std::string fine = work + "/fine.tif", huge = work + "/huge.tif";
  WriteTiff(fine, page, 204, 98);         // fax fine mode
  // pHYs counts pixels per metre, at most 2^31 - 1, which is 54546084 dpi. 1e8 dpi would need
  // about 3.9e9.
  WriteTiff(huge, page, 1e8f, 1e8f);      // more than a PNG pHYs holds
  struct Case {
    std::string source, target;
    std::pair<int, int> written;  // as the target reads back; 0 x 0 for none
    const char* note;             // on stderr, or nothing
  };
  const Case cases[] = {
      {fine, "fine.png", {204, 98}, nullptr},
      {fine, "fine-copy.tif", {204, 98}, nullptr},
      {fine, "fine.cal", {200, 200}, "note: 204 x 98 dpi written as 200 dpi"},
      {fine, "fine.pdf", {204, 98}, nullptr},  // the page's size in points
      {huge, "huge.png", {0, 0}, "note: 100000000 x 100000000 dpi is more than PNG can state (54546084 dpi)"},
  };
  // A conversion that exits non-zero ends the whole test, while a wrong note or resolution is
  // recorded and the next case still runs.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const std::string out = work + "/" + c.target;
    const ProcessResult r = RunProgram({tree.Program(), "convert", c.source, out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    if (c.note != nullptr) {
      EXPECT_NE(r.err.find(c.note), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.err.find("note:"), std::string::npos) << r.err;
    }
    std::pair<int, int> written;
    if (c.target.ends_with(".png")) {
      const auto back = cals_tool::DecodePng(out, std::nullopt);
      written = {back.xDpi, back.yDpi};
      EXPECT_EQ(FirstDifference(back.bitmap, page), -1);
    } else if (c.target.ends_with(".tif")) {
      const auto [x, y] = TiffResolution(out);
      // The casts truncate, so a value stored even slightly under 204 would read as 203 and fail.
      written = {static_cast<int>(x), static_cast<int>(y)};
    } else if (c.target.ends_with(".pdf")) {
      written = PdfPageResolution(out, page.Width, page.Height);
    } else {
      const ProcessResult info = RunProgram({tree.Program(), "info", "--json", out});
      // The match needs both fields side by side in this order and spacing; anything else becomes
      // -1 x -1, which no case expects.
      const bool both200 = info.out.find("\"xResolution\": 200, \"yResolution\": 200") != std::string::npos;
      written = both200 ? std::pair{200, 200} : std::pair{-1, -1};
    }
    EXPECT_EQ(written, c.written);
  }
}

}  // namespace
