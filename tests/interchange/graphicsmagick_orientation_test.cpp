// CALS files GraphicsMagick writes from TIFFs of each Orientation tag: upright wherever the angle pair is unambiguous.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <tiffio.h>

#include <filesystem>

#include "tests/tools/bitmap_fixtures.h"
#include "tests/tools/orientation_fixtures.h"
#include "tests/tools/run_process.h"

namespace {
using namespace cals_test;
namespace fs = std::filesystem;

// `stored` as the rows of an uncompressed bilevel TIFF with the Orientation tag `orientation`.
void WriteTiff(const std::string& path, const BitmapHandle& stored, int orientation) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(t, nullptr);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(stored.Width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(stored.Height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(t, TIFFTAG_ORIENTATION, orientation);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(stored.Height));
  TIFFSetField(t, TIFFTAG_XRESOLUTION, 300.0f);
  TIFFSetField(t, TIFFTAG_YRESOLUTION, 300.0f);
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  for (int y = 0; y < stored.Height; ++y)
    ASSERT_EQ(TIFFWriteScanline(t, const_cast<std::uint8_t*>(stored.Row(y)), static_cast<std::uint32_t>(y), 0), 1);
  TIFFClose(t);
}

BitmapHandle FlippedTopToBottom(const BitmapHandle& b) {
  BitmapHandle out;
  out.Allocate(b.Width, b.Height, 1);
  for (int y = 0; y < b.Height; ++y)
    for (int x = 0; x < b.Width; ++x) SetPixel(out, x, b.Height - 1 - y, Pixel(b, x, y));
  return out;
}

class GraphicsMagickOrientations : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "cals-gm-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  std::string dir;
};

// GraphicsMagick gives the line progression as an absolute direction. For
// a pel path of 0, 90 or 270 that pair means one thing only, and the file
// comes out upright. For TIFF 2 and 3 it writes 180,270 and 180,090, which
// CALS defines (line progression measured from the pel path) as the stored
// orders of ViewPerspective 3 and 2: read so, the image comes out upside
// down, as every strict CALS reader shows it.
TEST_F(GraphicsMagickOrientations, ComeOutUprightWhereThePairIsUnambiguous) {
  const std::string gm = FindProgram("gm");
  ASSERT_FALSE(gm.empty()) << "GraphicsMagick (gm) is needed for this test";
  const BitmapHandle upright = RandomBitmap(45, 29, 5);  // odd sizes: no symmetry, no whole bytes
  const BitmapHandle flipped = FlippedTopToBottom(upright);
  const struct {
    int tiff;
    const char* rorientWritten;
    int viewPerspective;
    const BitmapHandle& comesOut;
  } cases[] = {
      {1, "000,270", 1, upright}, {2, "180,270", 3, flipped}, {3, "180,090", 2, flipped}, {4, "000,090", 4, upright},
      {5, "270,000", 7, upright}, {6, "270,180", 6, upright}, {7, "090,180", 5, upright}, {8, "090,000", 8, upright},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("TIFF Orientation " + std::to_string(c.tiff));
    const auto& o = *std::find_if(std::begin(kOrientations), std::end(kOrientations),
                                  [&](const Orientation& k) { return k.tiff == c.tiff; });
    const std::string tif = dir + "/o" + std::to_string(c.tiff) + ".tif";
    const std::string cal = dir + "/o" + std::to_string(c.tiff) + ".cal";
    WriteTiff(tif, StoredFromUpright(upright, o.pelPath, o.lineProgression), c.tiff);
    const ProcessResult written = RunProgram({gm, "convert", tif, "CALS:" + cal});
    ASSERT_EQ(written.exitCode, 0) << written.err;
    ASSERT_EQ(Slurp(cal).substr(896, 16), std::string("rorient: ") + c.rorientWritten) << "what GraphicsMagick writes";

    const ProcessResult info = RunProgram({CALS_PROGRAM, "info", cal});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("view perspective: " + std::to_string(c.viewPerspective) + " "), std::string::npos)
        << info.out;
    const ProcessResult toPbm = RunProgram({CALS_PROGRAM, "convert", cal, cal + ".pbm"});
    ASSERT_EQ(toPbm.exitCode, 0) << toPbm.err;
    EXPECT_EQ(FirstDifference(ReadPbm(cal + ".pbm"), c.comesOut), -1);
  }
}

}  // namespace
