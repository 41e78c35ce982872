// All eight ViewPerspectives through the program: CALS files of each stored orientation, turned upright, kept raw, copied.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <vector>

#include "host/redirects.h"
#include "tests/tools/bitmap_fixtures.h"
#include "tests/tools/run_process.h"
#include "tests/tools/tool_tree.h"
#include "tools/codec_module.h"

namespace {
using namespace cals_test;

// The CALS orientation pairs the codec writes for each ViewPerspective, and
// the TIFF Orientation that stores the same way.
struct Orientation {
  int viewPerspective, pelPath, lineProgression, tiff;
};
constexpr Orientation kOrientations[] = {{1, 0, 270, 1}, {2, 180, 90, 2}, {3, 180, 270, 3}, {4, 0, 90, 4},
                                         {5, 90, 90, 7}, {6, 270, 270, 6}, {7, 270, 90, 5}, {8, 90, 270, 8}};

// Stored rows of an upright image, straight from the angles: pixel x of
// line y sits at x steps along the pel path plus y steps along the line
// progression (angles counterclockwise, the image's y axis pointing down).
BitmapHandle StoredFromUpright(const BitmapHandle& up, int pel, int line) {
  auto step = [](int angle) -> std::pair<int, int> {
    switch ((angle % 360 + 360) % 360) {
      case 0: return {1, 0};
      case 90: return {0, -1};
      case 180: return {-1, 0};
      default: return {0, 1};
    }
  };
  const auto [px, py] = step(pel);
  const auto [lx, ly] = step(pel + line);
  const bool across = px != 0;  // lines run horizontally
  const int sw = across ? up.Width : up.Height, sh = across ? up.Height : up.Width;
  // Place the stored origin so that every pixel lands inside the image.
  const int ox = -std::min({0, px * (sw - 1), lx * (sh - 1), px * (sw - 1) + lx * (sh - 1)});
  const int oy = -std::min({0, py * (sw - 1), ly * (sh - 1), py * (sw - 1) + ly * (sh - 1)});
  BitmapHandle s;
  s.Allocate(sw, sh, 1);
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x) SetPixel(s, x, y, Pixel(up, ox + x * px + y * lx, oy + x * py + y * ly));
  return s;
}

struct TiffRaw {
  int orientation = 0;
  BitmapHandle stored;
};
TiffRaw ReadTiffRaw(const std::string& path) {
  TiffRaw r;
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (t == nullptr) return r;
  std::uint32_t w = 0, h = 0;
  std::uint16_t o = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetField(t, TIFFTAG_ORIENTATION, &o);
  r.orientation = o;
  r.stored.Allocate(static_cast<int>(w), static_cast<int>(h), 1);
  std::vector<std::uint8_t> line(static_cast<std::size_t>(TIFFScanlineSize(t)));
  for (std::uint32_t y = 0; y < h; ++y) {
    TIFFReadScanline(t, line.data(), y, 0);
    std::copy(line.begin(), line.end(), r.stored.Row(static_cast<int>(y)));
  }
  TIFFClose(t);
  return r;
}

class OrientationCli : public ::testing::Test {
 protected:
  ToolTree tree;
  std::string work = tree.Work();
  ProcessResult Cals(std::vector<std::string> args) {
    args.insert(args.begin(), tree.Program());
    return RunProgram(args);
  }
};

TEST_F(OrientationCli, EveryViewPerspectiveComesOutUprightRawAndCopiedUnchanged) {
  if (!tree.RealCoder()) std::fprintf(stderr, "note: no G4 coder in this build; using the raw stand-in coder\n");
  const auto codec = cals_tool::CodecModule::Load();
  auto files = Orbimatix::Kernel::Codecs::KernelCodecsRedirects::ForFiles();
  const BitmapHandle upright = RandomBitmap(45, 29, 7);  // odd sizes: no symmetry, no whole bytes

  for (const Orientation& o : kOrientations) {
    const std::string v = std::to_string(o.viewPerspective);
    SCOPED_TRACE("ViewPerspective " + v);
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
    EXPECT_EQ(FirstDifference(ReadPbm(work + "/vp" + v + ".pbm"), upright), -1);

    const std::string tif = work + "/vp" + v + ".tif";
    const ProcessResult toTiff = Cals({"convert", "--raw", cal, tif});
    ASSERT_EQ(toTiff.exitCode, 0) << toTiff.err;
    const TiffRaw raw = ReadTiffRaw(tif);
    EXPECT_EQ(raw.orientation, o.tiff);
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
    EXPECT_EQ(reread.ViewPerspective, o.viewPerspective);
    EXPECT_EQ(FirstDifference(reread, stored), -1);
  }
}

}  // namespace
