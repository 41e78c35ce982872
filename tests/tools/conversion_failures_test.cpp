// What the program refuses and how: usage, unreadable or non-bilevel input, same-file output, failed or full writes.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/tools/cli_fixture.h"
#include "tests/tools/bitmap_fixtures.h"
#include "tests/tools/run_process.h"
#include "tests/tools/tool_tree.h"

namespace {
using namespace cals_test;
namespace fs = std::filesystem;

class ConversionFailures : public CalsCli {
 protected:
  std::string page = work + "/page.pbm";
  void SetUp() override { WriteFile(page, PbmBytes(RandomBitmap(300, 200, 3))); }
};

TEST_F(ConversionFailures, RefusalsGiveTheirExitStatusAndOneLineNamingTheFile) {
  WriteFile(work + "/junk.bin", std::string(4096, 'x'));
  WriteFile(work + "/tiny.bin", "srcdocid: NONE");
  // The start of a header, cut inside record 8: a truncated CALS file.
  std::string cut;
  for (const char* text : {"srcdocid: NONE", "dstdocid: NONE", "txtfilid: NONE", "figid: NONE", "srcgph: NONE",
                           "doccls: UNCLASS", "rtype: 1", "rorient: 000,270"}) {
    cut += text;
    cut.resize(cut.size() + 128 - std::char_traits<char>::length(text), ' ');
  }
  cut.resize(1000);
  WriteFile(work + "/cut.cal", cut);
  // 8-bit gray with a middle gray: not bilevel.
  WriteFile(work + "/gray.pgm", std::string("P5\n2 1\n255\n") + '\x00' + '\x80');
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string stderrHas;
  };
  const std::string o = work + "/out.png";
  const Case cases[] = {
      {{"convert", work + "/missing.cal", o}, 1, work + "/missing.cal: cannot open: No such file"},
      {{"convert", work + "/junk.bin", o},
       1,
       work + "/junk.bin: not a CALS, G4 raster, PBM, PNG or TIFF file (status -9)"},
      {{"info", work + "/junk.bin"}, 1, work + "/junk.bin: not a recognised file of this format (status -9)"},
      {{"info", work + "/tiny.bin"}, 1, work + "/tiny.bin: not a CALS or G4 raster file\n"},
      {{"info", work + "/cut.cal"}, 1, work + "/cut.cal: read failed or file truncated (status -7)"},
      {{"info", work}, 1, work + ": is a folder\n"},
      {{"info", page}, 1, page + ": a PBM file, not a CALS or G4 raster file (cals convert reads it)\n"},
      {{"convert", work, o}, 1, work + ": is a folder\n"},
      {{"convert", work + "/gray.pgm", work + "/g.pbm"}, 1, "not a bilevel image (PGM gray); use --threshold"},
      {{"convert", page, work + "/out.gif"}, 2, "use --format"},
      {{"convert", "--format", "gif", page, o}, 2, "unknown format 'gif'"},
      {{"convert", "--dpi", "0", page, o}, 2, "--dpi takes a number"},
      {{"convert", "-j", "2", page, o}, 2, "-j applies to batch"},
      {{"convert", "-o", work, page}, 2, "needs --format"},
      {{"convert", page}, 2, "needs INPUT and OUTPUT"},
      {{"info"}, 2, "info needs a FILE"},
      {{"frobnicate"}, 2, "unknown command"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const ProcessResult r = Cals(c.args);
    EXPECT_EQ(r.exitCode, c.exit);
    EXPECT_NE(r.err.find(c.stderrHas), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(o));
  EXPECT_EQ(Temporaries(work), 0);
}

TEST_F(ConversionFailures, ThresholdBinarisesGrayInput) {
  WriteFile(work + "/gray.pgm", std::string("P5\n3 1\n255\n") + '\x10' + '\x80' + '\xF0');
  const ProcessResult r = Cals({"convert", "--threshold", "129", work + "/gray.pgm", work + "/g.pbm"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const BitmapHandle b = ReadPbm(work + "/g.pbm");
  EXPECT_TRUE(Pixel(b, 0, 0));
  EXPECT_TRUE(Pixel(b, 1, 0));
  EXPECT_FALSE(Pixel(b, 2, 0));
}

TEST_F(ConversionFailures, OutputThatIsTheInputUnderAnotherNameIsRefusedAndUntouched) {
  fs::create_directories(work + "/sub");
  fs::create_hard_link(page, work + "/link.pbm");
  const std::string before = Slurp(page);
  for (const std::string& out : {page, work + "/sub/../page.pbm", work + "/link.pbm"}) {
    SCOPED_TRACE(out);
    const ProcessResult r = Cals({"convert", page, out});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("is the input file itself"), std::string::npos) << r.err;
    EXPECT_EQ(Slurp(page), before);
  }
}

TEST_F(ConversionFailures, AFailedConversionLeavesAnExistingTargetAsItWas) {
  WriteFile(work + "/bad.pbm", "P4\n300 200\n");  // header without pixels
  for (const char* name : {"keep.png", "keep.cal", "keep.tif"}) {
    SCOPED_TRACE(name);
    const std::string target = work + "/" + name;
    WriteFile(target, "precious");
    const ProcessResult r = Cals({"convert", work + "/bad.pbm", target});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("PBM data truncated"), std::string::npos) << r.err;
    EXPECT_EQ(Slurp(target), "precious");
  }
  EXPECT_EQ(Temporaries(work), 0);
}

TEST_F(ConversionFailures, AFullDiskFailsTheConversionAndLeavesNoFile) {
  // Writes past 4 KiB fail as on a full disk; every output below is larger.
  // The codec's writes stay in the stream's buffer until the table's Close,
  // so the .cal case shows that Close checks the stream.
  const std::pair<const char*, const char*> cases[] = {
      {"full.cal", "disk full"}, {"full.pbm", "File too large"}, {"full.tif", ""}, {"full.png", "File too large"}};
  for (const auto& [name, says] : cases) {
    SCOPED_TRACE(name);
    const std::string target = work + "/" + name;
    const ProcessResult r = Cals({"convert", page, target}, RunLimits{4096});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(page + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(target));
  }
  EXPECT_EQ(Temporaries(work), 0);
  // The same conversion without the limit succeeds, so the limit was the cause.
  EXPECT_EQ(Cals({"convert", page, work + "/full.cal"}).exitCode, 0);
}

// The readers' and writers' modules throw their failures to the program,
// which reports them: each module's own unwinding and catching must work
// across modules (a damaged PNG read by the PNG module, damaged gzip data
// by the gzip module, a TIFF strip by the TIFF module and the fax coder).
TEST_F(ConversionFailures, FailuresRaisedInsideAFormatModuleAreReportedByTheProgram) {
  ASSERT_EQ(Cals({"convert", page, work + "/good.png"}).exitCode, 0);
  std::string png = Slurp(work + "/good.png");
  const std::size_t idat = png.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  png[idat + 4 + 5] ^= 0x10;  // a bit of the first IDAT chunk flipped
  WriteFile(work + "/damaged.png", png);
  // A gzip member whose first deflate block has the reserved block type 3.
  WriteFile(work + "/damaged.pbm.gz", std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03\x07\0\0\0", 14));
  ASSERT_EQ(Cals({"convert", "--format", "tiff", page, work + "/good.tif"}).exitCode, 0);
  std::string tiff = Slurp(work + "/good.tif");
  tiff.resize(tiff.size() / 2);  // the strip cut short, its directory past the end
  WriteFile(work + "/damaged.tif", tiff);
  const std::pair<const char*, const char*> cases[] = {
      {"damaged.png", "PNG data: "}, {"damaged.pbm.gz", "damaged gzip data: "}, {"damaged.tif", "cannot read TIFF"}};
  for (const auto& [name, says] : cases) {
    SCOPED_TRACE(name);
    const ProcessResult r = Cals({"convert", work + "/" + name, work + "/out.cal"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(work + "/" + name + ": " + says), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(work + "/out.cal"));
  }
  EXPECT_EQ(Temporaries(work), 0);
}

// A formats module that does not fit the program (it calls a function the
// program lacks) is refused when it loads, with the loader's message; it is
// never let to stop the program in the middle of a conversion.
TEST_F(ConversionFailures, AFormatModuleThatDoesNotFitTheProgramIsRefusedWhenLoaded) {
  const std::string module = tree.Lib() + "/" + CALS_FORMAT_MODULE_GZIP;
  fs::copy_file(UNFIT_FORMAT_MODULE, module, fs::copy_options::overwrite_existing);
  WriteFile(work + "/page.pbm.gz", std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10));
  const ProcessResult r = Cals({"convert", work + "/page.pbm.gz", work + "/out.cal"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("cannot load " + module + ": "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("OpenGzipOfANewerProgram"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(work + "/out.cal"));
}

TEST_F(ConversionFailures, HelpAndVersion) {
  const ProcessResult help = Cals({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("usage: cals info"), std::string::npos);
  // The usage line of each command and the man page's synopsis of it name the
  // same options and operands (the man page with its font escapes taken out).
  const std::string manual = Slurp(CALS_MANUAL_PAGE);
  ASSERT_FALSE(manual.empty()) << CALS_MANUAL_PAGE;
  const auto plain = [](std::string text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text.compare(i, 2, "\\f") == 0) {
        i += 2;  // \fB, \fI, \fR
      } else if (text.compare(i, 2, "\\-") == 0) {
        out += '-';
        ++i;
      } else {
        out += text[i];
      }
    }
    return out;
  };
  for (const std::string command : {"info", "check"}) {
    SCOPED_TRACE(command);
    const auto usageAt = help.out.find("cals " + command + " ");
    ASSERT_NE(usageAt, std::string::npos) << help.out;
    const std::string usage = help.out.substr(usageAt, help.out.find('\n', usageAt) - usageAt);
    const auto manAt = manual.find(".B cals " + command + "\n");
    ASSERT_NE(manAt, std::string::npos);
    const auto operandsAt = manual.find('\n', manAt) + 1;
    const std::string synopsis =
        "cals " + command + " " + plain(manual.substr(operandsAt, manual.find('\n', operandsAt) - operandsAt));
    EXPECT_EQ(usage, synopsis);
  }
  EXPECT_NE(help.out.find("cals check [-r] [--json] [--report FILE] FILE...\n"), std::string::npos) << help.out;
  const ProcessResult version = Cals({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_TRUE(version.out.starts_with("cals ")) << version.out;
}

}  // namespace
