// Batches over folder trees: -r, outputs below DIR in the inputs' folders, non-images, --skip-existing, --report.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/tools/bitmap_fixtures.h"
#include "tests/tools/run_process.h"
#include "tests/tools/tool_tree.h"

namespace {
using namespace cals_test;
namespace fs = std::filesystem;

// Runs the built command-line tool as a child process over small folder trees and checks its exit
// code, messages, output files and JSON report lines. The fixture builds a fresh archive for each
// test, partly by calling the tool's own convert, so a broken single-file conversion already shows
// up in the setup. The tests then walk that archive or folders copied from it, and parse the
// report into a map from input path to line. Pixels are checked by converting an output back to
// PBM and comparing it with the same size and seed drawn again.
void WritePbmFile(const std::string& path, const BitmapHandle& b) {
  std::string s = "P4\n" + std::to_string(b.Width) + " " + std::to_string(b.Height) + "\n";
  // Rows are packed eight pixels to a byte and rounded up, so the 17-pixel-wide page gives 3 bytes
  // a row. Only those bytes are copied, because P4 data has no room for further row padding.
  for (int y = 0; y < b.Height; ++y) s.append(reinterpret_cast<const char*>(b.Row(y)), (b.Width + 7) / 8);
  std::ofstream(path, std::ios::binary) << s;
}

// The report's lines by input; each line's fields as their JSON text.
std::map<std::string, std::string> ReportLines(const std::string& path) {
  std::map<std::string, std::string> lines;
  std::istringstream in(Slurp(path));
  for (std::string line; std::getline(in, line);) {
    // The searched prefix is 11 characters long, so start lands on the first character of the
    // path, which then runs to the next quote.
    const auto start = line.find("{\"input\": \"") + 11;
    // A second line for the same input would replace the first, so the map's size counts distinct
    // inputs, not lines.
    lines[line.substr(start, line.find('"', start) - start)] = line;
  }
  return lines;
}

class ArchiveBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    work = tree.Work();
    // archive/a/x.cal, archive/b/x.cal (same name, other folder), archive/b/deep/page.pbm,
    // archive/b/sheet.cal (a spreadsheet), archive/a/cut.cal (damaged), archive/b/y.dat (a PBM by content).
    for (const std::string dir : {"/archive/a", "/archive/b/deep"}) fs::create_directories(work + dir);
    // This page lies outside archive, so a walk of archive does not count it; it is only the
    // source of a/x.cal.
    WritePbmFile(work + "/page.pbm", RandomBitmap(64, 40, 1));
    WritePbmFile(work + "/archive/b/deep/page.pbm", RandomBitmap(30, 20, 2));
    WritePbmFile(work + "/archive/b/y.dat", RandomBitmap(17, 9, 3));
    EXPECT_EQ(Cals({"convert", "--set", "srcdocid=A-X", work + "/page.pbm", work + "/archive/a/x.cal"}).exitCode, 0);
    // b/x.cal holds the 17 x 9 picture and a/x.cal the 64 x 40 one, so the two files of the same
    // name differ in content.
    EXPECT_EQ(Cals({"convert", work + "/archive/b/y.dat", work + "/archive/b/x.cal"}).exitCode, 0);
    std::ofstream(work + "/archive/b/sheet.cal") << "Name,Date\nAlice,2026-12-24\n";
    const std::string whole = Slurp(work + "/archive/a/x.cal");
    // Dropping the last 40 bytes leaves the start of the file as it was, so the tool still takes
    // it for an image and reports it as failed, not skipped.
    std::ofstream(work + "/archive/a/cut.cal", std::ios::binary) << whole.substr(0, whole.size() - 40);
  }
  // The program's path goes in front as the first argument; args is taken by value, so the
  // caller's list is unchanged.
  ProcessResult Cals(std::vector<std::string> args) {
    args.insert(args.begin(), tree.Program());
    return RunProgram(args);
  }
  ToolTree tree;
  std::string work;
};

// The archive holds six files. The spreadsheet is skipped and drops out of the total, which leaves
// five: four convert and cut.cal fails, hence "4 of 5".
TEST_F(ArchiveBatch, AWalkKeepsTheFoldersSkipsWhatIsNoImageAndReportsEveryFile) {
  const std::string out = work + "/out", report = work + "/report.jsonl";
  fs::create_directories(out);
  const ProcessResult r = Cals({"convert", "-r", "--format", "tiff", "-o", out, "--report", report, "-j", "3",
                                work + "/archive"});
  EXPECT_EQ(r.exitCode, 1) << "the damaged file fails";
  EXPECT_NE(r.err.find(work + "/archive/b/sheet.cal: skipped: not a CALS"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(work + "/archive/a/cut.cal: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("converted 4 of 5 files to tiff, 1 failed, 1 skipped"), std::string::npos) << r.err;
  // Paths below the walked folder are kept and only the extension changes, so b/deep/page.pbm
  // becomes b/deep/page.tif and y.dat becomes y.tif.
  for (const std::string file : {"/a/x.tif", "/b/x.tif", "/b/deep/page.tif", "/b/y.tif"})
    EXPECT_TRUE(fs::is_regular_file(out + file)) << file;
  EXPECT_FALSE(fs::exists(out + "/a/cut.tif"));
  EXPECT_FALSE(fs::exists(out + "/b/sheet.tif"));
  ASSERT_EQ(Cals({"convert", out + "/b/deep/page.tif", work + "/back.pbm"}).exitCode, 0);
  EXPECT_EQ(FirstDifference(ReadPbm(work + "/back.pbm"), RandomBitmap(30, 20, 2)), -1);

  const auto lines = ReportLines(report);
  // Skipped and failed files get a line too, so all six inputs must appear.
  ASSERT_EQ(lines.size(), 6u) << Slurp(report);
  const std::string x = lines.at(work + "/archive/a/x.cal");
  // The braced list needs elements of one type, hence the std::string around plain literals. The
  // time varies from run to run, so only its key is looked for.
  for (const std::string& field : {"\"output\": \"" + out + "/a/x.tif\"", std::string("\"status\": \"converted\""),
                                  std::string("\"format\": \"CALS Type 1\""), std::string("\"width\": 64"),
                                  std::string("\"height\": 40"), std::string("\"dpi\": 200"),
                                  std::string("\"viewPerspective\": 1"), std::string("\"pages\": 1"),
                                  "\"bytesIn\": " + std::to_string(fs::file_size(work + "/archive/a/x.cal")),
                                  "\"bytesOut\": " + std::to_string(fs::file_size(out + "/a/x.tif")),
                                  std::string("\"milliseconds\": ")})
    EXPECT_NE(x.find(field), std::string::npos) << field << " in " << x;
  EXPECT_NE(lines.at(work + "/archive/b/y.dat").find("\"format\": \"PBM\""), std::string::npos);
  EXPECT_NE(lines.at(work + "/archive/b/y.dat").find("\"dpi\": null"), std::string::npos) << "PBM states none";
  // Status and message are matched as one string, so they must stand next to each other in this
  // order.
  EXPECT_NE(lines.at(work + "/archive/b/sheet.cal").find("\"status\": \"skipped\", \"message\": \"not a CALS"),
            std::string::npos);
  EXPECT_NE(lines.at(work + "/archive/b/sheet.cal").find("\"output\": null"), std::string::npos)
      << "no output is written for a skipped file";
  const std::string cut = lines.at(work + "/archive/a/cut.cal");
  EXPECT_NE(cut.find("\"status\": \"failed\""), std::string::npos) << cut;
  EXPECT_NE(cut.find("\"width\": null"), std::string::npos) << cut;
}

// Resuming comes first, then three ways for two inputs to meet in one output: in the walked folder
// itself, in a subfolder, and between a named file and a walk.
TEST_F(ArchiveBatch, SkipExistingResumesAndTwoInputsOfOneOutputAreRefused) {
  const std::string out = work + "/out";
  fs::create_directories(out + "/a");
  // The text is no PDF, so finding it unchanged afterwards shows that the existing output was
  // neither rewritten nor judged by its content.
  std::ofstream(out + "/a/x.pdf") << "finished earlier";
  const std::string report = work + "/resume.jsonl";
  // With two folders named, outputs are expected below the folder they share: archive/a/x.cal goes
  // to out/a/x.pdf and archive/b/x.cal to out/b/x.pdf, so the equal names do not clash.
  ProcessResult r = Cals({"convert", "-r", "--skip-existing", "--format", "pdf", "-o", out, "--report", report,
                          work + "/archive/a", work + "/archive/b"});
  EXPECT_EQ(r.exitCode, 1) << r.err;  // cut.cal
  EXPECT_EQ(Slurp(out + "/a/x.pdf"), "finished earlier");
  EXPECT_TRUE(fs::is_regular_file(out + "/b/x.pdf"));
  const std::string resumed = ReportLines(report).at(work + "/archive/a/x.cal");
  EXPECT_NE(resumed.find("\"status\": \"skipped\", \"message\": \"output exists\""), std::string::npos) << resumed;
  EXPECT_NE(resumed.find("\"output\": \"" + out + "/a/x.pdf\""), std::string::npos)
      << "the output that is there is named: " << resumed;

  // x.cal and x.pbm of one folder would both be x.png: the later is refused
  // before anything of that folder is written.
  fs::create_directories(work + "/clash");
  fs::copy_file(work + "/archive/a/x.cal", work + "/clash/x.cal");
  WritePbmFile(work + "/clash/x.pbm", RandomBitmap(8, 8, 4));
  fs::create_directories(work + "/clash-out");
  r = Cals({"convert", "-r", "--format", "png", "-o", work + "/clash-out", "-j", "1", work + "/clash"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find(work + "/clash/x.pbm: output " + work + "/clash-out/x.png is also the output of " + work +
                       "/clash/x.cal"),
            std::string::npos)
      << r.err;

  // The same clash in a subfolder whose output folder does not exist yet.
  fs::create_directories(work + "/tree/sub");
  fs::copy_file(work + "/clash/x.cal", work + "/tree/sub/x.cal");
  fs::copy_file(work + "/clash/x.pbm", work + "/tree/sub/x.pbm");
  fs::create_directories(work + "/tree-out");
  r = Cals({"convert", "-r", "--format", "png", "-o", work + "/tree-out", "-j", "1", work + "/tree"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find(work + "/tree/sub/x.pbm: output " + work + "/tree-out/sub/x.png is also the output of " +
                       work + "/tree/sub/x.cal"),
            std::string::npos)
      << r.err;
  // The sources differ in size, 64 x 40 for x.cal and 8 x 8 for x.pbm, so the pixels tell which
  // input won.
  ASSERT_EQ(Cals({"convert", work + "/tree-out/sub/x.png", work + "/sub-back.pbm"}).exitCode, 0);
  EXPECT_EQ(FirstDifference(ReadPbm(work + "/sub-back.pbm"), RandomBitmap(64, 40, 1)), -1) << "x.cal's pixels";

  // A file operand and a walked folder's file of one output: the walk's is refused.
  fs::create_directories(work + "/tree-out2");
  // Here x.pbm is named ahead of the folder and keeps the output, the reverse of the walk alone.
  // The walk also meets x.pbm itself, but the refusal looked for is that of x.cal.
  r = Cals({"convert", "-r", "--format", "png", "-o", work + "/tree-out2", "-j", "1", work + "/tree/sub/x.pbm",
            work + "/tree"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find(work + "/tree/sub/x.cal: output " + work + "/tree-out2/sub/x.png is also the output of " +
                       work + "/tree/sub/x.pbm"),
            std::string::npos)
      << r.err;
  ASSERT_EQ(Cals({"convert", work + "/tree-out2/sub/x.png", work + "/sub-back2.pbm"}).exitCode, 0);
  EXPECT_EQ(FirstDifference(ReadPbm(work + "/sub-back2.pbm"), RandomBitmap(8, 8, 4)), -1) << "x.pbm's pixels";

  // Without -r a folder operand fails as an input, with status 1, while -r without an output
  // folder is a usage error, with status 2.
  const ProcessResult folder = Cals({"convert", "--format", "png", "-o", work + "/clash-out", work + "/clash"});
  EXPECT_EQ(folder.exitCode, 1);
  EXPECT_NE(folder.err.find(work + "/clash: is a folder (-r walks folders)"), std::string::npos) << folder.err;
  EXPECT_EQ(Cals({"convert", "-r", work + "/page.pbm", work + "/p.png"}).exitCode, 2) << "-r needs -o DIR";
}

// check -r passes over what no reader takes as convert -r does; named on the
// command line, the same file is still damaged.
TEST_F(ArchiveBatch, ACheckWalkSkipsWhatIsNoImageAndNamedItIsDamaged) {
  // Past the size of a header, so that the codec's identify is what refuses it.
  std::ofstream(work + "/archive/a/readme.txt") << std::string(3000, 'x');
  const std::string report = work + "/check.jsonl";
  const ProcessResult walked = Cals({"check", "-r", "--report", report, work + "/archive"});
  EXPECT_EQ(walked.exitCode, 1) << "cut.cal is damaged";
  const auto lines = ReportLines(report);
  for (const std::string name : {"/archive/b/sheet.cal", "/archive/a/readme.txt"}) {
    SCOPED_TRACE(name);
    // check prints its findings on standard output, where convert puts its skip messages on
    // standard error.
    EXPECT_NE(walked.out.find(work + name + ": skipped: not a CALS"), std::string::npos) << walked.out;
    EXPECT_NE(lines.at(work + name).find("\"verdict\": \"skipped\""), std::string::npos) << Slurp(report);
    // The same file and the same reason give another verdict once the file is named: damaged, with
    // status 1.
    const ProcessResult named = Cals({"check", work + name});
    EXPECT_EQ(named.exitCode, 1);
    EXPECT_TRUE(named.out.starts_with(work + name + ": damaged: not a CALS")) << named.out;
  }
  EXPECT_NE(walked.out.find(work + "/archive/a/cut.cal: damaged"), std::string::npos) << walked.out;
  EXPECT_NE(walked.out.find(work + "/archive/a/x.cal: ok"), std::string::npos) << walked.out;

  // A skipped file alone does not fail the walk.
  fs::create_directories(work + "/mixed");
  // One good image beside one spreadsheet, with nothing damaged, so a nonzero status could only
  // come from the skipped file.
  fs::copy_file(work + "/archive/a/x.cal", work + "/mixed/x.cal");
  fs::copy_file(work + "/archive/b/sheet.cal", work + "/mixed/sheet.cal");
  const ProcessResult mixed = Cals({"check", "-r", "--json", work + "/mixed"});
  EXPECT_EQ(mixed.exitCode, 0) << mixed.out;
  EXPECT_NE(mixed.out.find("\"verdict\": \"skipped\""), std::string::npos) << mixed.out;
}

}  // namespace
