// `cals check`: each kind of header fault, damaged G4 data and data past the image, as text and JSON, and exit status.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/cals_headers.h"
#include "tests/tools/bitmap_fixtures.h"
#include "tests/tools/run_process.h"
#include "tests/tools/tool_tree.h"

namespace {
using namespace cals_test;

constexpr std::size_t kHeader = 2048;

std::string Header(std::vector<std::string> records) {
  const auto h = CalsHeader(records);
  return std::string(h.begin(), h.end());
}

TEST(Check, EachFaultIsNamedAndOnlyDamageFails) {
  ToolTree tree;
  const std::string work = tree.Work();
  std::ofstream(work + "/page.pbm", std::ios::binary) << PbmBytes(RandomBitmap(240, 160, 8));
  ASSERT_EQ(RunProgram({tree.Program(), "convert", "--dpi", "300", work + "/page.pbm", work + "/good.cal"}).exitCode,
            0);
  const std::string good = Slurp(work + "/good.cal");
  const std::string g4 = good.substr(kHeader);
  const std::string rpelcnt = "rpelcnt: 000240,000160";
  auto records = [&](const std::string& rorient, const std::string& rdensty) {
    return CanonicalRecords("rtype: 1", "rorient: " + rorient, rpelcnt, "rdensty: " + rdensty);
  };
  // A record of a key the reader skips instead of notes: read, but not in form.
  std::vector<std::string> noNotes = records("000,270", "0300");
  noNotes.back() = "xyzzy: NONE";
  struct Case {
    const char* name;
    std::string bytes;
    const char* verdict;
    const char* reason;  // in the line, or nothing for ok
  };
  const Case cases[] = {
      {"good.cal", good, "ok", nullptr},
      {"density.cal", Header(records("000,270", "0250")) + g4, "warnings", "rdensty 0250 is none of 200, 240, 300"},
      {"rorient.cal", Header(records("045,270", "0300")) + g4, "warnings", "rorient 045,270 is none of the eight"},
      {"alternate.cal", Header(CanonicalRecords("rtype: 1", "rorient: 000,270", rpelcnt, "rdensity: 0300")) + g4,
       "warnings", "record key rdensity, which the reader only tolerates for rdensty"},
      {"notes.cal", Header(noNotes) + g4, "warnings", "missing record: notes"},
      {"trailing.cal", good + "not G4 data at all", "warnings", "data after the end of the image ("},
      {"broken.cal", good.substr(0, kHeader + g4.size() / 2) + std::string(64, '\0'), "damaged",
       "G4 data invalid at line "},
      {"junk.cal", std::string(4096, 'x'), "damaged", "not a CALS or G4 raster file"},
  };
  std::vector<std::string> all = {tree.Program(), "check"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = work + "/" + c.name;
    std::ofstream(path, std::ios::binary) << c.bytes;
    all.push_back(path);
    const ProcessResult r = RunProgram({tree.Program(), "check", path});
    EXPECT_EQ(r.exitCode, std::string(c.verdict) == "damaged" ? 1 : 0) << r.out << r.err;
    EXPECT_TRUE(r.out.starts_with(path + ": " + c.verdict)) << r.out;
    if (c.reason != nullptr) {
      EXPECT_NE(r.out.find(c.reason), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.out, path + ": ok\n");
    }
  }
  const ProcessResult warned = RunProgram({tree.Program(), "check", work + "/good.cal", work + "/notes.cal"});
  EXPECT_EQ(warned.exitCode, 0);

  // The JSON form of all of them, and -r over the folder, which finds them too.
  std::filesystem::remove(work + "/page.pbm");
  all.insert(all.begin() + 2, "--json");
  RunLimits limits;
  limits.stdoutFile = work + "/../check.json";
  EXPECT_EQ(RunProgram(all, limits).exitCode, 1);
  const ProcessResult parsed = RunProgram({"/usr/bin/python3", "-c",
                                           "import json,sys; r=json.load(open(sys.argv[1])); "
                                           "print(' '.join(e['verdict'] for e in r), len(r[1]['reasons']))",
                                           limits.stdoutFile});
  EXPECT_EQ(parsed.out, "ok warnings warnings warnings warnings warnings damaged damaged 1\n") << parsed.err;
  const ProcessResult walked = RunProgram({tree.Program(), "check", "-r", work});
  EXPECT_EQ(walked.exitCode, 1);
  // Found by the walk, the file of no kind is passed over, as convert -r does.
  for (const Case& c : cases) {
    const std::string verdict = std::string(c.name) == "junk.cal" ? "skipped" : c.verdict;
    EXPECT_NE(walked.out.find(work + "/" + c.name + ": " + verdict), std::string::npos) << walked.out;
  }
}

// An archive of mixed kinds, checked with -r: the PBM (plain and gzip'd),
// PNG and TIFF files convert -r takes are no CALS files and no damage
// either; like a file of no kind, they are passed over. A small one too,
// which the codec's identify calls truncated. Named on the command line,
// such a file is still damaged.
TEST(Check, AWalkPassesOverImagesOfOtherKinds) {
  ToolTree tree;
  const std::string work = tree.Work();
  const std::string archive = work + "/archive";
  std::filesystem::create_directories(archive + "/scans");
  std::ofstream(work + "/page.pbm", std::ios::binary) << PbmBytes(RandomBitmap(240, 160, 8));
  for (const char* made : {"good.cal", "scans/page.png", "scans/page.tif", "scans/page.pbm"})
    ASSERT_EQ(RunProgram({tree.Program(), "convert", work + "/page.pbm", archive + "/" + made}).exitCode, 0) << made;
  ASSERT_EQ(RunProgram({"/bin/gzip", "-k", archive + "/scans/page.pbm"}).exitCode, 0);
  std::ofstream(archive + "/scans/tiny.pbm", std::ios::binary) << PbmBytes(RandomBitmap(16, 40, 3));  // 91 bytes
  std::ofstream(archive + "/readme.txt") << "Box 4, drawings 1 to 17.\n";
  struct Walked {
    const char* name;
    const char* line;
  };
  const Walked walked[] = {
      {"good.cal", "ok"},
      {"readme.txt", "skipped: not a CALS or G4 raster file"},
      {"scans/page.pbm", "skipped: a PBM file, not a CALS or G4 raster file"},
      {"scans/page.pbm.gz", "skipped: a PBM file, not a CALS or G4 raster file"},
      {"scans/page.png", "skipped: a PNG file, not a CALS or G4 raster file"},
      {"scans/page.tif", "skipped: a TIFF file, not a CALS or G4 raster file"},
      {"scans/tiny.pbm", "skipped: a PBM file, not a CALS or G4 raster file"},
  };
  const ProcessResult r = RunProgram({tree.Program(), "check", "-r", archive});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  std::string expected;
  for (const Walked& w : walked) expected += archive + "/" + w.name + ": " + w.line + "\n";
  EXPECT_EQ(r.out, expected);

  for (const char* named : {"scans/page.png", "scans/tiny.pbm"}) {
    const ProcessResult alone = RunProgram({tree.Program(), "check", archive + "/" + named});
    EXPECT_EQ(alone.exitCode, 1) << named;
    EXPECT_TRUE(alone.out.starts_with(archive + "/" + named + ": damaged")) << alone.out;
  }
}

}  // namespace
