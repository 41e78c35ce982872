// Our CALS files in GDAL, ImageMagick and GraphicsMagick, theirs in cals, our tiled formats in cals; exact pixels.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/tools/bitmap_fixtures.h"
#include "tests/tools/run_process.h"

namespace {
using namespace cals_test;
namespace fs = std::filesystem;

// A scratch directory with the reference page (upright PBM) and our own
// Type 1 file of it, shared by all cases.
class Interchange : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "cals-interchange-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    const std::string page = std::string(CALS_SAMPLES_DIR) + "/text200.pbm.gz";
    setup_ = RunProgram({CALS_PROGRAM, "convert", page, Path("ref.pbm")});
    if (setup_.exitCode == 0) setup_ = RunProgram({CALS_PROGRAM, "convert", "--dpi", "200", page, Path("ours.cal")});
    if (setup_.exitCode == 0) setup_ = RunProgram({CALS_PROGRAM, "convert", Path("ref.pbm"), Path("ref.tif")});
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  void SetUp() override {
    ASSERT_EQ(setup_.exitCode, 0) << setup_.err;
  }
  static std::string Path(const std::string& name) { return dir_ + "/" + name; }

  // Converts `file` to PBM with cals and compares it with the reference.
  static void ExpectSamePixels(const std::string& file) {
    const std::string pbm = file + ".check.pbm";
    const ProcessResult r = RunProgram({CALS_PROGRAM, "convert", file, pbm});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FirstDifference(ReadPbm(pbm), ReadPbm(Path("ref.pbm"))), -1);
  }

  static inline std::string dir_;
  static inline ProcessResult setup_;
};

// One other tool's command line; "IN" and "OUT" stand for the file names.
struct ToolCase {
  const char* name;
  std::vector<std::string> argv;
  const char* output;
};

void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> Expand(const ToolCase& c, const std::string& in, const std::string& out) {
  std::vector<std::string> argv;
  for (const std::string& a : c.argv) {
    if (a == "IN") argv.push_back(in);
    else if (a == "OUT") argv.push_back(out);
    else if (a == "CALS:OUT") argv.push_back("CALS:" + out);
    else if (a == "CALS:IN") argv.push_back("CALS:" + in);
    else argv.push_back(a);
  }
  const std::string program = FindProgram(argv[0]);
  if (program.empty()) return {};
  argv[0] = program;
  return argv;
}

class OtherToolReadsOurs : public Interchange, public ::testing::WithParamInterface<ToolCase> {};
class CalsReadsTheirs : public Interchange, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(OtherToolReadsOurs, WithIdenticalPixels) {
  const ToolCase& c = GetParam();
  const std::string out = Path(std::string("theirs-") + c.name + c.output);
  const auto argv = Expand(c, Path("ours.cal"), out);
  ASSERT_FALSE(argv.empty()) << c.argv[0] << " is not installed (scripts/bootstrap installs it)";
  const ProcessResult r = RunProgram(argv);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ExpectSamePixels(out);
}

TEST_P(CalsReadsTheirs, WithIdenticalPixels) {
  const ToolCase& c = GetParam();
  const std::string out = Path(std::string("written-by-") + c.name + ".cal");
  // GDAL has no PBM reader; it starts from the TIFF of the same page.
  const std::string in = c.argv[0] == "gdal_translate" ? Path("ref.tif") : Path("ref.pbm");
  const auto argv = Expand(c, in, out);
  ASSERT_FALSE(argv.empty()) << c.argv[0] << " is not installed (scripts/bootstrap installs it)";
  const ProcessResult r = RunProgram(argv);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const ProcessResult info = RunProgram({CALS_PROGRAM, "info", out});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("1728 x 2200"), std::string::npos) << info.out;
  ExpectSamePixels(out);
}

INSTANTIATE_TEST_SUITE_P(
    Tools, OtherToolReadsOurs,
    ::testing::Values(ToolCase{"gdal_png", {"gdal_translate", "-q", "-of", "PNG", "IN", "OUT"}, ".png"},
                      ToolCase{"gdal_tiff", {"gdal_translate", "-q", "-of", "GTiff", "IN", "OUT"}, ".tif"},
                      // GDAL's PNM driver writes the band's palette indices; expanded they are gray levels.
                      ToolCase{
                          "gdal_pnm", {"gdal_translate", "-q", "-expand", "gray", "-of", "PNM", "IN", "OUT"}, ".pgm"},
                      ToolCase{"imagemagick", {"convert", "IN", "OUT"}, ".pbm"},
                      ToolCase{"graphicsmagick", {"gm", "convert", "CALS:IN", "OUT"}, ".pbm"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Tools, CalsReadsTheirs,
    ::testing::Values(ToolCase{"gdal", {"gdal_translate", "-q", "-of", "CALS", "IN", "OUT"}, ".cal"},
                      ToolCase{"imagemagick", {"convert", "IN", "OUT"}, ".cal"},
                      ToolCase{"graphicsmagick", {"gm", "convert", "IN", "CALS:OUT"}, ".cal"}),
    [](const auto& info) { return std::string(info.param.name); });

// Our tiled formats have no outside reader: they must come back through
// cals alone.
TEST_F(Interchange, OurTiledFormatsRoundTrip) {
  for (const char* ext : {".ct2", ".g4t"}) {
    SCOPED_TRACE(ext);
    const std::string tiled = Path(std::string("ours") + ext);
    const ProcessResult r = RunProgram({CALS_PROGRAM, "convert", Path("ours.cal"), tiled});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ExpectSamePixels(tiled);
  }
}

}  // namespace
