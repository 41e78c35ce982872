// Files as other tools write them: orientation records, CR LF and capital keys, short files, resolutions, --upright.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "host/redirects.h"
#include "tests/tools/cli_fixture.h"
#include "tests/tools/bitmap_fixtures.h"
#include "tests/tools/orientation_fixtures.h"
#include "tests/tools/run_process.h"
#include "tests/tools/tool_tree.h"
#include "tools/codec_module.h"

namespace {
using namespace cals_test;

// Record `index` (0 to 15) of a header replaced by `text`, padded with spaces.
void SetRecord(std::string& file, int index, const std::string& text) {
  std::string record = text;
  record.resize(128, ' ');
  file.replace(static_cast<std::size_t>(index) * 128, 128, record);
}

// The text of record `index` up to its padding.
std::string RecordText(const std::string& file, int index) {
  std::string text = file.substr(static_cast<std::size_t>(index) * 128, 128);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

class ForeignHeaders : public CalsCli {
 protected:
  std::shared_ptr<cals_tool::CodecModule> codec = cals_tool::CodecModule::Load();
  Orbimatix::Kernel::Codecs::KernelCodecsRedirects files = Orbimatix::Kernel::Codecs::KernelCodecsRedirects::ForFiles();
  // Odd sizes: no symmetry, no whole bytes.
  static BitmapHandle Upright() { return RandomBitmap(45, 29, 11); }
  BitmapHandle upright = Upright();

  // A Type 1 file saved by the codec from `stored` (ViewPerspective `view`,
  // 300 dpi), its header then edited as another writer would have it.
  std::string SavedFile(const std::string& name, BitmapHandle stored, int view,
                        const std::function<void(std::string&)>& edit) {
    stored.ViewPerspective = view;
    stored.XResolution = stored.YResolution = 300;
    const std::string path = work + "/" + name;
    EXPECT_EQ(codec->Save(path, files, stored, 50), 1);
    std::string bytes = Slurp(path);
    edit(bytes);
    WriteFile(path, bytes);
    return path;
  }
  // Converted to PBM by the program, which turns it upright.
  BitmapHandle AsUprightPbm(const std::string& path) {
    const ProcessResult r = Cals({"convert", path, path + ".pbm"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return ReadPbm(path + ".pbm");
  }
};

// Records 1 to 11 as "text CR LF", as DOS and Windows tools end them.
void CrLfRecords(std::string& file) {
  for (int r = 0; r < 11; ++r) SetRecord(file, r, RecordText(file, r) + "\r\n");
}

// Keys in capitals, values as they were.
void CapitalKeys(std::string& file) {
  for (int r = 0; r < 11; ++r) {
    std::string text = RecordText(file, r);
    for (std::size_t i = 0; i < text.size() && text[i] != ':'; ++i) text[i] = static_cast<char>(std::toupper(text[i]));
    SetRecord(file, r, text);
  }
}

TEST_F(ForeignHeaders, OrientationAndRepairedHeadersComeOutUpright) {
  auto rorient = [](const char* text) { return [text](std::string& f) { SetRecord(f, 7, text); }; };
  const struct {
    const char* name;
    std::function<void(std::string&)> edit;
    int pelPath, lineProgression;  // how the stored lines lie in the upright image
    int viewPerspective;
    const char* infoShows;  // beside the view perspective
    const char* note;       // on stderr, or nothing
  } cases[] = {
      {"no rorient record", rorient("figid: NONE"), 0, 270, 1, "no rorient record", ""},
      {"absolute 270,000", rorient("rorient: 270,000"), 270, 90, 7, "rorient 270,000", ""},
      {"absolute 090,180", rorient("rorient: 090,180"), 90, 90, 5, "rorient 090,180", ""},
      {"absolute 270,180", rorient("rorient: 270,180"), 270, 270, 6, "rorient 270,180", ""},
      {"absolute 090,000", rorient("rorient: 090,000"), 90, 270, 8, "rorient 090,000", ""},
      {"CR LF", CrLfRecords, 0, 270, 1, "rorient 000,270", "note: header repaired (carriage returns)\n"},
      {"capital keys", CapitalKeys, 0, 270, 1, "rorient 000,270", "note: header repaired (key case)\n"},
      // The codec takes these records, with the numbers before the CR as -1.
      {"CR right after the size and resolution",
       [](std::string& f) {
         SetRecord(f, 8, RecordText(f, 8) + "\r\n");
         SetRecord(f, 9, RecordText(f, 9) + "\r\n");
       },
       0, 270, 1, "rorient 000,270", "note: header repaired (carriage returns)\n"},
      {"CR LF, capital keys and 180,270",
       [](std::string& f) {
         SetRecord(f, 7, "rorient: 180,270");
         CrLfRecords(f);
         CapitalKeys(f);
       },
       180, 270, 3, "rorient 180,270", "note: header repaired (carriage returns, key case)\n"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The codec writes the lines with rorient 000,270; the edit then gives
    // the header the pair that describes them.
    const std::string file = SavedFile("case" + std::to_string(n++) + ".cal",
                                       StoredFromUpright(upright, c.pelPath, c.lineProgression), 1, c.edit);
    const std::string expectedNote = c.note[0] == '\0' ? "" : file + ": " + c.note;

    const ProcessResult info = Cals({"info", file});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("view perspective: " + std::to_string(c.viewPerspective) + " (" + c.infoShows + ";"),
              std::string::npos)
        << info.out;
    EXPECT_EQ(info.err, expectedNote);

    const ProcessResult toPbm = Cals({"convert", file, file + ".pbm"});
    ASSERT_EQ(toPbm.exitCode, 0) << toPbm.err;
    EXPECT_EQ(toPbm.err, expectedNote);
    EXPECT_EQ(FirstDifference(ReadPbm(file + ".pbm"), upright), -1);
  }
}

// Shorter than any header, or than a text header's first record and not
// beginning with a key one could hold: no CALS file, rather than one cut short.
TEST_F(ForeignHeaders, FilesTooShortForAnyHeaderAreNotCals) {
  const std::string calendar = "BEGIN:VCALENDAR\nVERSION:2.0\nEND:VCALENDAR\n";
  const std::string spreadsheet = "date,amount\n2026-12-01,17.50\n2026-12-02,4.25\n2026-12-03,99.00\n2026-12-04,1.00\n";
  const std::string notCals = "not a CALS or G4 raster file\n";
  const std::string cutShort = "read failed or file truncated (status -7)\n";
  const struct {
    const char* name;
    std::string bytes;
    const std::string& says;
  } cases[] = {
      {"four bytes", "1,2\n", notCals},
      {"forty bytes", calendar.substr(0, 40), notCals},
      {"a header's start", "srcdocid: NONE", notCals},
      {"a calendar", calendar, notCals},
      {"a spreadsheet", spreadsheet, notCals},
      {"127 bytes of text", std::string(127, 'x'), notCals},
      // The first record's key: a header cut short, whatever its spelling.
      {"a header cut in its first record", "srcdocid: " + std::string(90, ' '), cutShort},
      {"a header in capitals cut short", "SRCDOCID: NONE\r\nDSTDOCID: NONE\r\n" + std::string(60, ' '), cutShort},
      {"a skipped key cut short", "specversion: 1" + std::string(60, ' '), cutShort},
      {"a document profile cut short", Slurp(CALS_SAMPLES_DIR "/text300-tiled.ct2").substr(2048, 60), cutShort},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = work + "/short.cal";
    WriteFile(file, c.bytes);
    for (const auto& args :
         {std::vector<std::string>{"info", file}, std::vector<std::string>{"convert", file, work + "/s.png"}}) {
      const ProcessResult r = Cals(args);
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_EQ(r.err, file + ": " + c.says);
    }
  }
  // Carriage returns that no repair makes into a header leave the codec's answer.
  std::string junk;
  for (int i = 0; i < 2048; ++i) junk += i % 2 == 0 ? 'X' : '\r';
  WriteFile(work + "/junk.cal", junk);
  const ProcessResult r = Cals({"info", work + "/junk.cal"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, work + "/junk.cal: not a recognised file of this format (status -9)\n");
}

TEST_F(ForeignHeaders, ResolutionsUnknownAndUnstated) {
  const std::string none =
      SavedFile("none.cal", Upright(), 1, [](std::string& f) { SetRecord(f, 9, "figid: NONE"); });
  const std::string dpi96 =
      SavedFile("dpi96.cal", Upright(), 1, [](std::string& f) { SetRecord(f, 9, "rdensty: 0096"); });

  const ProcessResult info = Cals({"info", none, dpi96});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("resolution:       unknown (no rdensty record)"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("resolution:       96 x 96 dpi (rdensty 0096)"), std::string::npos) << info.out;
  const ProcessResult json = Cals({"info", "--json", none});
  EXPECT_NE(json.out.find("\"xResolution\": null, \"yResolution\": null"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"headerRdensty\": null"), std::string::npos) << json.out;

  const struct {
    const std::string& source;
    const char* target;
    std::string note;          // on stderr, or nothing
    const char* outputShows;   // in the info of the output
  } cases[] = {
      {none, "none.ct2", ": note: the source states no resolution; 200 dpi written\n", "200 x 200 dpi (rdensty 0200)"},
      {none, "none.g4t", ": note: the source states no resolution; 200 dpi written\n", "200 x 200 dpi"},
      {none, "none.png", "", nullptr},
      {none, "none.pdf", ": note: the source states no resolution; 200 dpi written\n", nullptr},
      {dpi96, "dpi96-out.cal", ": note: 96 dpi written as 200 dpi, the nearest CALS Type 1 states\n",
       "200 x 200 dpi (rdensty 0200)"},
      {dpi96, "dpi96-out.g4t", "", "96 x 96 dpi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const std::string out = work + "/" + c.target;
    const ProcessResult r = Cals({"convert", c.source, out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, c.note.empty() ? "" : c.source + c.note);
    if (c.outputShows == nullptr) continue;
    const ProcessResult back = Cals({"info", out});
    EXPECT_NE(back.out.find(std::string("resolution:       ") + c.outputShows), std::string::npos) << back.out;
  }
}

TEST_F(ForeignHeaders, UprightTurnsCalsOutputToViewPerspectiveOne) {
  const Orientation& turned = kOrientations[5];  // ViewPerspective 6, 270,270
  const std::string source =
      SavedFile("vp6.cal", StoredFromUpright(upright, turned.pelPath, turned.lineProgression), turned.viewPerspective,
                [](std::string&) {});
  for (const char* target : {"up.cal", "up.ct2"}) {
    SCOPED_TRACE(target);
    const std::string out = work + "/" + target;
    const ProcessResult r = Cals({"convert", "--upright", source, out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(RecordText(Slurp(out), 7), "rorient: 000,270");
    BitmapHandle loaded;
    Orbimatix::Kernel::FILEINFO info;
    ASSERT_EQ(codec->Load(out, files, loaded, info), 1);
    EXPECT_EQ(loaded.ViewPerspective, 1);
    EXPECT_EQ(FirstDifference(loaded, upright), -1) << "the stored lines are the upright image";
  }
  const ProcessResult both = Cals({"convert", "--upright", "--raw", source, work + "/x.cal"});
  EXPECT_EQ(both.exitCode, 2);
}

// The G4 raster states whole bytes of a row: the program's output of an
// odd width loads back widened with white columns, nothing lost.
TEST_F(ForeignHeaders, G4RasterOfAnOddWidthKeepsEveryColumn) {
  const std::string source = SavedFile("odd.cal", Upright(), 1, [](std::string&) {});
  const ProcessResult r = Cals({"convert", source, work + "/odd.g4t"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const BitmapHandle back = AsUprightPbm(work + "/odd.g4t");
  ASSERT_EQ(back.Width, 48);
  ASSERT_EQ(back.Height, upright.Height);
  for (int y = 0; y < back.Height; ++y)
    for (int x = 0; x < back.Width; ++x)
      ASSERT_EQ(Pixel(back, x, y), x < upright.Width && Pixel(upright, x, y)) << x << "," << y;
}

}  // namespace
