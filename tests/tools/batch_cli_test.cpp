// Batch conversion: parallel files, a failing file reported while the rest go on, clashing output names, the summary.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/tools/bitmap_fixtures.h"
#include "tests/tools/run_process.h"
#include "tests/tools/tool_tree.h"

namespace {
using namespace cals_test;
namespace fs = std::filesystem;

// Runs the built program as a child process on pages generated in a ToolTree's work folder, and
// judges it by exit status, stderr text and the files it leaves behind. The first test mixes five
// convertible pages with two that must fail, then converts each PNG back to PBM and compares it
// with a bitmap regenerated from the same size and seed, so no reference images are needed. The
// second takes a batch of one good file, then repeats it with an output folder that was never
// created.
TEST(BatchCli, ConvertsTheGoodFilesReportsTheBadOnesAndSaysSoInItsStatus) {
  ToolTree tree;
  const std::string work = tree.Work();
  fs::create_directories(work + "/in/sub");
  fs::create_directories(work + "/out");
  std::vector<std::string> args = {tree.Program(), "convert", "--format", "png", "-o", work + "/out", "-j", "3"};
  for (int i = 0; i < 5; ++i) {
    const std::string path = work + "/in/p" + std::to_string(i) + ".pbm";
    // Width and seed both follow i, giving widths 40 to 44, so a result stored under another
    // page's name shows up below as a size mismatch (-2).
    std::ofstream(path, std::ios::binary) << PbmBytes(RandomBitmap(40 + i, 30, static_cast<std::uint32_t>(i)));
    args.push_back(path);
  }
  std::ofstream(work + "/in/broken.cal") << "not a raster";
  // This page is 8x8 while p0.pbm is 40x30, so if it did replace out/p0.png the comparison would
  // notice.
  std::ofstream(work + "/in/p0.cal", std::ios::binary) << PbmBytes(RandomBitmap(8, 8, 99));
  args.push_back(work + "/in/broken.cal");
  args.push_back(work + "/in/p0.cal");  // would overwrite the result of in/p0.pbm

  const ProcessResult r = RunProgram(args);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find(work + "/in/broken.cal: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("also the output of " + work + "/in/p0.pbm"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("converted 5 of 7 files to png, 2 failed"), std::string::npos) << r.err;
  for (int i = 0; i < 5; ++i) {
    const std::string png = work + "/out/p" + std::to_string(i) + ".png";
    ASSERT_TRUE(fs::exists(png)) << png;
    const std::string back = work + "/p" + std::to_string(i) + ".pbm";
    ASSERT_EQ(RunProgram({tree.Program(), "convert", png, back}).exitCode, 0);
    EXPECT_EQ(FirstDifference(ReadPbm(back), RandomBitmap(40 + i, 30, static_cast<std::uint32_t>(i))), -1);
  }
  // Counts every directory entry, so a partial file or leftover temporary from a failed input
  // would break this too.
  EXPECT_EQ(std::distance(fs::directory_iterator(work + "/out"), fs::directory_iterator()), 5);
}

TEST(BatchCli, AllGoodGivesStatusZeroAndAMissingDirectoryIsAnError) {
  ToolTree tree;
  const std::string work = tree.Work();
  const std::string in = work + "/a.pbm";
  std::ofstream(in, std::ios::binary) << PbmBytes(RandomBitmap(16, 16, 1));
  const ProcessResult ok = RunProgram({tree.Program(), "convert", "--format", "cals1", "-o", work, in});
  EXPECT_EQ(ok.exitCode, 0) << ok.err;
  EXPECT_TRUE(fs::exists(work + "/a.cal"));
  EXPECT_NE(ok.err.find("converted 1 of 1 files to cals1"), std::string::npos) << ok.err;
  const ProcessResult missing = RunProgram({tree.Program(), "convert", "--format", "png", "-o", work + "/nope", in});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("is not a directory"), std::string::npos) << missing.err;
}

}  // namespace
