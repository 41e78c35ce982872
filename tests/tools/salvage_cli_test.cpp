// --salvage: a page whose G4 data breaks keeps the lines before the break and exits 3; without it, the error says so.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "faxcoder/g4/g4.h"
#include "tests/tools/bitmap_fixtures.h"
#include "tests/tools/run_process.h"
#include "tests/tools/tool_tree.h"

namespace {
using namespace cals_test;

constexpr std::size_t kHeader = 2048;

// Lines our G4 core decodes from `data` for a page of `width` x `height`.
std::uint32_t LinesDecoded(const std::string& data, std::uint32_t width, std::uint32_t height) {
  BitmapHandle scratch;
  scratch.Allocate(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), 1);
  return g4::Decode(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), width, height, scratch.Pixels(),
                    scratch.Stride(), width)
      .lines;
}

TEST(Salvage, ADamagedPageKeepsTheLinesBeforeTheFaultOnlyWhenAsked) {
  ToolTree tree;
  const std::string work = tree.Work();
  const BitmapHandle page = RandomBitmap(300, 200, 21);
  std::ofstream(work + "/page.pbm", std::ios::binary) << PbmBytes(page);
  const std::string cal = work + "/page.cal";
  ASSERT_EQ(RunProgram({tree.Program(), "convert", work + "/page.pbm", cal}).exitCode, 0);
  // The coded data cut in the middle, then bytes that code no line.
  std::string file = Slurp(cal);
  file.resize(kHeader + (file.size() - kHeader) / 2);
  file += std::string(64, '\0');
  std::ofstream(work + "/broken.cal", std::ios::binary) << file;
  const std::uint32_t kept = LinesDecoded(file.substr(kHeader), 300, 200);
  ASSERT_GT(kept, 0u);
  ASSERT_LT(kept, 200u);
  const std::string lines = "lines 0-" + std::to_string(kept - 1) + " of 200";

  const ProcessResult refused = RunProgram({tree.Program(), "convert", work + "/broken.cal", work + "/out.pbm"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("; " + lines + " could be saved with --salvage (status "), std::string::npos)
      << refused.err;
  EXPECT_FALSE(std::filesystem::exists(work + "/out.pbm"));

  const ProcessResult salvaged =
      RunProgram({tree.Program(), "convert", "--salvage", work + "/broken.cal", work + "/out.pbm"});
  EXPECT_EQ(salvaged.exitCode, 3) << salvaged.err;
  EXPECT_NE(salvaged.err.find(work + "/broken.cal: salvaged: " + lines + " decoded, G4 data invalid at line " +
                              std::to_string(kept)),
            std::string::npos)
      << salvaged.err;
  const BitmapHandle back = ReadPbm(work + "/out.pbm");
  ASSERT_EQ(back.Height, 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x)
      ASSERT_EQ(Pixel(back, x, y), y < static_cast<int>(kept) && Pixel(page, x, y)) << x << "," << y;

  // A whole page with --salvage is an ordinary conversion.
  EXPECT_EQ(RunProgram({tree.Program(), "convert", "--salvage", cal, work + "/whole.pbm"}).exitCode, 0);
}

// Each kind of fault has one phrase, and convert's refusal, --salvage and
// check all say it: data that stops is no invalid code, nor the reverse.
TEST(Salvage, EachFaultKindIsNamedAlikeByConvertSalvageAndCheck) {
  ToolTree tree;
  const std::string work = tree.Work();
  std::ofstream(work + "/page.pbm", std::ios::binary) << PbmBytes(RandomBitmap(300, 200, 21));
  const std::string cal = work + "/page.cal";
  ASSERT_EQ(RunProgram({tree.Program(), "convert", "--dpi", "200", work + "/page.pbm", cal}).exitCode, 0);
  std::string cut = Slurp(cal);
  cut.resize(kHeader + (cut.size() - kHeader) / 2);
  struct Case {
    const char* name;
    std::string bytes;
    const char* phrase;  // before the line
    const char* other;   // the other kind's, said nowhere
  };
  const Case cases[] = {
      {"truncated.cal", cut, "G4 data ends before the last line, at line ", "invalid"},
      {"invalid.cal", cut + std::string(64, '\0'), "G4 data invalid at line ", "ends before"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = work + "/" + c.name;
    std::ofstream(path, std::ios::binary) << c.bytes;
    const std::uint32_t kept = LinesDecoded(c.bytes.substr(kHeader), 300, 200);
    ASSERT_GT(kept, 0u);
    const std::string fault = c.phrase + std::to_string(kept) + " of 200";
    const ProcessResult refused = RunProgram({tree.Program(), "convert", path, work + "/out.pbm"});
    const ProcessResult salvaged = RunProgram({tree.Program(), "convert", "--salvage", path, work + "/out.pbm"});
    const ProcessResult checked = RunProgram({tree.Program(), "check", path});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(salvaged.exitCode, 3);
    EXPECT_EQ(checked.exitCode, 1);
    for (const std::string& said : {refused.err, salvaged.err, checked.out}) {
      EXPECT_NE(said.find(fault), std::string::npos) << said;
      EXPECT_EQ(said.find(c.other), std::string::npos) << said;
    }
  }
}

}  // namespace
