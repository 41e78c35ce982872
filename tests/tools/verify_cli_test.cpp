// --verify: every kind read back and passed; a coder that loses a row yet reports success is caught before the rename.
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

void WritePbmFile(const std::string& path, const BitmapHandle& b) {
  std::string s = "P4\n" + std::to_string(b.Width) + " " + std::to_string(b.Height) + "\n";
  for (int y = 0; y < b.Height; ++y) s.append(reinterpret_cast<const char*>(b.Row(y)), (b.Width + 7) / 8);
  std::ofstream(path, std::ios::binary) << s;
}

TEST(VerifyCli, EveryKindIsReadBackAndPasses) {
  ToolTree tree;
  const std::string work = tree.Work();
  WritePbmFile(work + "/page.pbm", RandomBitmap(61, 43, 5));
  const std::string cal = work + "/page.cal";
  ASSERT_EQ(RunProgram({tree.Program(), "convert", work + "/page.pbm", cal}).exitCode, 0);
  // A turned page: its rorient record says ViewPerspective 6, the rows stay.
  std::string bytes = Slurp(cal);
  bytes.replace(896, 16, "rorient: 270,270");
  std::ofstream(work + "/turned.cal", std::ios::binary) << bytes;
  for (const std::string source : {"/page.cal", "/turned.cal"})
    for (const std::string target : {".cal", ".ct2", ".g4t", ".pbm", ".png", ".tif", ".pdf"})
      for (const bool raw : {false, true}) {
        SCOPED_TRACE(source + " to " + target + (raw ? " --raw" : ""));
        const std::string out = work + "/out" + target;
        fs::remove(out);
        std::vector<std::string> args = {tree.Program(), "convert", "--verify", work + source, out};
        if (raw) args.insert(args.begin() + 2, "--raw");
        const ProcessResult r = RunProgram(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(fs::exists(out));
      }
}

TEST(VerifyCli, AnOutputThatDoesNotReadBackAsTheSourceFailsAndIsNotWritten) {
  ToolTree tree(RAW_FAX_LOSSY);
  const std::string work = tree.Work();
  BitmapHandle page = RandomBitmap(40, 30, 9);
  for (int x = 0; x < 40; ++x) SetPixel(page, x, 29, true);  // the row the coder loses is black
  WritePbmFile(work + "/page.pbm", page);
  // Every kind whose pages are G4-coded is coded and read back through the codec's fax coder.
  for (const std::string target : {".cal", ".tif", ".pdf"}) {
    SCOPED_TRACE(target);
    const std::string out = work + "/page" + target;

    const ProcessResult unchecked = RunProgram({tree.Program(), "convert", work + "/page.pbm", out});
    EXPECT_EQ(unchecked.exitCode, 0) << "without --verify the coder's fault goes by: " << unchecked.err;
    std::ofstream(out) << "an earlier result";

    const ProcessResult checked = RunProgram({tree.Program(), "convert", "--verify", work + "/page.pbm", out});
    EXPECT_EQ(checked.exitCode, 1);
    EXPECT_NE(checked.err.find(work + "/page.pbm: verify: page 1 pixel 0,29 differs"), std::string::npos)
        << checked.err;
    EXPECT_EQ(Slurp(out), "an earlier result") << "the failed output never replaced it";
  }
  for (const auto& e : fs::directory_iterator(work)) EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

}  // namespace
