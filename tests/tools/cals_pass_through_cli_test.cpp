// CALS Type 1 to CALS Type 1: the source's G4 data goes over as it is while the lines stay, and is coded anew when they change.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/redirects.h"
#include "tests/support/fax_fixtures.h"
#include "tests/tools/bitmap_fixtures.h"
#include "tests/tools/cli_fixture.h"
#include "tools/codec_module.h"

namespace {
using namespace cals_test;

class CalsPassThroughCli : public CalsCli {
 protected:
  // The G4 data of a CALS Type 1 file.
  static std::vector<std::uint8_t> DataOf(const std::string& path) {
    const std::vector<std::uint8_t> file = cals_tool::ReadWholeFile(path);
    return file.size() > 2048 ? std::vector<std::uint8_t>(file.begin() + 2048, file.end())
                              : std::vector<std::uint8_t>();
  }
  static void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
  }
};

// The source: our header of a page stored turned by 180 degrees, then a G4
// coding of it that our coder does not write, so each case shows whether
// its data went over or was coded anew.
TEST_F(CalsPassThroughCli, SourceDataGoesOverWhileTheLinesStay) {
  ASSERT_TRUE(tree.RealCoder()) << "the fax coder module was not built";
  const auto codec = cals_tool::CodecModule::Load();
  fax_test::HandCodedPage hand = fax_test::HorizontalModeCoding(301, 204);
  hand.page.ViewPerspective = 3;
  hand.page.XResolution = hand.page.YResolution = 300;
  auto files = Orbimatix::Kernel::Codecs::KernelCodecsRedirects::ForFiles();
  ASSERT_EQ(codec->Save(work + "/coded.cal", files, hand.page, 50), 1);
  std::vector<std::uint8_t> source = cals_tool::ReadWholeFile(work + "/coded.cal");
  source.resize(2048);
  source.insert(source.end(), hand.coded.begin(), hand.coded.end());
  WriteBytes(work + "/source.cal", source);
  // The same with extension codes in the middle of the lines; EOFB still ends it.
  std::vector<std::uint8_t> broken = source;
  for (std::size_t i = 0; i < 4; ++i) broken[2048 + hand.coded.size() / 2 + i] = 0x02;
  WriteBytes(work + "/broken.cal", broken);
  // The same data behind a header that states fewer lines: the lines past
  // them, which the load never looks at, must not go into the output.
  std::vector<std::uint8_t> taller = source;
  const std::string size = "rpelcnt: 000301,000204";
  const auto at = std::search(taller.begin(), taller.begin() + 2048, size.begin(), size.end());
  ASSERT_NE(at, taller.begin() + 2048);
  const std::string fewer = "rpelcnt: 000301,000150";
  std::copy(fewer.begin(), fewer.end(), at);
  WriteBytes(work + "/taller.cal", taller);

  struct Case {
    const char* name;
    std::vector<std::string> options;
    const char* input;
    bool passesThrough;
    int exitCode;
  };
  const Case cases[] = {
      {"as it is", {}, "source.cal", true, 0},
      {"a record set", {"--set", "notes=rev B"}, "source.cal", true, 0},
      {"another resolution", {"--dpi", "400"}, "source.cal", true, 0},
      {"read back before it lands", {"--verify"}, "source.cal", true, 0},
      {"turned upright", {"--upright"}, "source.cal", false, 0},
      {"salvaged", {"--salvage"}, "broken.cal", false, 3},
      {"data of more lines than the header states", {}, "taller.cal", false, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = work + "/out" + std::to_string(n++);
    std::vector<std::string> args = {"convert"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {work + "/" + c.input, out + ".cal"});
    const ProcessResult r = Cals(args);
    ASSERT_EQ(r.exitCode, c.exitCode) << r.err;
    // The rows the output stores, as the tool reads them from the source
    // with the same options: what its data must code.
    std::vector<std::string> raw = {"convert", "--raw"};
    if (c.exitCode == 3) raw.push_back("--salvage");
    if (std::find(c.options.begin(), c.options.end(), "--upright") != c.options.end()) raw = {"convert"};
    raw.insert(raw.end(), {work + "/" + c.input, out + "-expected.pbm"});
    ASSERT_EQ(Cals(raw).exitCode, c.exitCode);
    const BitmapHandle expected = ReadPbm(out + "-expected.pbm");
    EXPECT_EQ(DataOf(out + ".cal"), c.passesThrough ? hand.coded : codec->EncodeG4(expected));
    ASSERT_EQ(Cals({"convert", "--raw", out + ".cal", out + ".pbm"}).exitCode, 0);
    EXPECT_EQ(FirstDifference(ReadPbm(out + ".pbm"), expected), -1);
  }
}

}  // namespace
