// All eight ViewPerspectives through the program: CALS files of each orientation, turned upright, kept raw, copied.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <vector>

#include "host/redirects.h"
#include "tests/tools/cli_fixture.h"
#include "tests/tools/bitmap_fixtures.h"
#include "tests/tools/orientation_fixtures.h"
#include "tests/tools/run_process.h"
#include "tests/tools/tool_tree.h"
#include "tools/codec_module.h"

namespace {
using namespace cals_test;

// Takes one random upright image through all eight CALS orientations and compares pixels after
// each conversion. The codec, loaded in this process, saves the stored form; the program then
// reports on it, turns it upright, writes it raw to TIFF and copies it to CALS. TiffRaw and
// ReadTiffRaw read the TIFF's lines and Orientation tag separately through libtiff, without
// turning anything. The later steps of each round reuse the files written by the earlier ones.
struct TiffRaw {
  int orientation = 0;
  BitmapHandle stored;
};
TiffRaw ReadTiffRaw(const std::string& path) {
  TiffRaw r;
  TIFF* t = TIFFOpen(path.c_str(), "r");
  // The orientation stays 0 here, which matches none of the expected values 1 to 8, so an
  // unreadable file fails the comparison.
  if (t == nullptr) return r;
  std::uint32_t w = 0, h = 0;
  // TIFFGetField writes through untyped variable arguments, so this must be the 16-bit type the
  // tag uses; it is widened to int afterwards.
  std::uint16_t o = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetField(t, TIFFTAG_ORIENTATION, &o);
  r.orientation = o;
  r.stored.Allocate(static_cast<int>(w), static_cast<int>(h), 1);
  std::vector<std::uint8_t> line(static_cast<std::size_t>(TIFFScanlineSize(t)));
  // Lines are read in rising order because libtiff cannot seek freely within compressed strips.
  for (std::uint32_t y = 0; y < h; ++y) {
    TIFFReadScanline(t, line.data(), y, 0);
    std::copy(line.begin(), line.end(), r.stored.Row(static_cast<int>(y)));
  }
  TIFFClose(t);
  return r;
}

class OrientationCli : public CalsCli {
 protected:
};

TEST_F(OrientationCli, EveryViewPerspectiveComesOutUprightRawAndCopiedUnchanged) {
  if (!tree.RealCoder()) std::fprintf(stderr, "note: no G4 coder in this build; using the raw stand-in coder\n");
  const auto codec = cals_tool::CodecModule::Load();
  auto files = Orbimatix::Kernel::Codecs::KernelCodecsRedirects::ForFiles();
  const BitmapHandle upright = RandomBitmap(45, 29, 7);  // odd sizes: no symmetry, no whole bytes

  for (const Orientation& o : kOrientations) {
    const std::string v = std::to_string(o.viewPerspective);
    SCOPED_TRACE("ViewPerspective " + v);
    // For ViewPerspective 6 (270,270) the 45 x 29 image is stored as 29 x 45, and its first stored
    // pixel is the upright top right corner (44,0).
    BitmapHandle stored = StoredFromUpright(upright, o.pelPath, o.lineProgression);
    stored.ViewPerspective = o.viewPerspective;
    stored.XResolution = stored.YResolution = 300;
    const std::string cal = work + "/vp" + v + ".cal";
    ASSERT_EQ(codec->Save(cal, files, stored, 50), 1);

    const ProcessResult info = Cals({"info", "--json", cal});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("\"viewPerspective\": " + v), std::string::npos) << info.out;

    const ProcessResult toPbm = Cals({"convert", cal, work + "/vp" + v + ".pbm"});
    ASSERT_EQ(toPbm.exitCode, 0) << toPbm.err;
    // FirstDifference gives -1 when the bitmaps agree.
    EXPECT_EQ(FirstDifference(ReadPbm(work + "/vp" + v + ".pbm"), upright), -1);

    const std::string tif = work + "/vp" + v + ".tif";
    const ProcessResult toTiff = Cals({"convert", "--raw", cal, tif});
    ASSERT_EQ(toTiff.exitCode, 0) << toTiff.err;
    const TiffRaw raw = ReadTiffRaw(tif);
    EXPECT_EQ(raw.orientation, o.tiff);
    // Tag and lines are checked apart: turned lines under a matching tag would still be wrong for
    // a raw copy.
    EXPECT_EQ(FirstDifference(raw.stored, stored), -1);
    // Reading that TIFF applies its Orientation tag.
    const ProcessResult back = Cals({"convert", tif, work + "/vp" + v + "-tif.pbm"});
    ASSERT_EQ(back.exitCode, 0) << back.err;
    EXPECT_EQ(FirstDifference(ReadPbm(work + "/vp" + v + "-tif.pbm"), upright), -1);

    // CALS to CALS: same stored lines, same orientation record.
    const std::string copy = work + "/vp" + v + "-copy.cals";
    const ProcessResult toCals = Cals({"convert", cal, copy});
    ASSERT_EQ(toCals.exitCode, 0) << toCals.err;
    BitmapHandle reread;
    Orbimatix::Kernel::FILEINFO fi;
    ASSERT_EQ(codec->Load(copy, files, reread, fi), 1);
    // Equal pixels alone would not show a lost orientation record, so the reread value is compared
    // as well.
    EXPECT_EQ(reread.ViewPerspective, o.viewPerspective);
    EXPECT_EQ(FirstDifference(reread, stored), -1);
  }
}

}  // namespace
