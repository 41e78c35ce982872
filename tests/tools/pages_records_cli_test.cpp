// Multi-page TIFF in and out, --page, several inputs into one document, and the header records carried and set.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <tiffio.h>

#include <filesystem>
#include <fstream>

#include "tests/tools/bitmap_fixtures.h"
#include "tests/tools/run_process.h"
#include "tests/tools/tool_tree.h"

namespace {
using namespace cals_test;
namespace fs = std::filesystem;

// Runs the command-line program on small random bitmaps and checks the files, exit codes and
// messages it leaves. PagesCli::SetUp writes a three-page TIFF and a one-image PBM into the work
// directory and keeps the bitmaps as the expected pixels. A test converts those files through
// Cals, then reads the results back with ReadPbm, ReadTiffPages or HeaderRecord and compares. The
// TIFF helpers call libtiff directly, so the program's own reader and writer are not used to judge
// its output.
void WritePbmFile(const std::string& path, const BitmapHandle& b) {
  std::string s = "P4\n" + std::to_string(b.Width) + " " + std::to_string(b.Height) + "\n";
  // P4 rows are whole bytes with no further padding, so the packed length is appended rather than
  // the stride: a width of 37 gives (37 + 7) / 8 = 5 bytes.
  for (int y = 0; y < b.Height; ++y) s.append(reinterpret_cast<const char*>(b.Row(y)), (b.Width + 7) / 8);
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // program is started on it.
  std::ofstream(path, std::ios::binary) << s;
}

// An uncompressed min-is-white TIFF with one directory per bitmap.
void WriteTiffPages(const std::string& path, const std::vector<BitmapHandle>& pages) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  // An ASSERT macro returns from the function it stands in, which is why this helper returns void;
  // a failed open ends the helper but not its caller.
  ASSERT_NE(t, nullptr);
  for (const BitmapHandle& b : pages) {
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, b.Width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, b.Height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    // With min-is-white a set bit is black, as in P4, so the same rows serve both writers without
    // being inverted.
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    // One strip holds the whole page.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, b.Height);
    // The cast is there because libtiff takes a non-const buffer.
    for (int y = 0; y < b.Height; ++y) TIFFWriteScanline(t, const_cast<std::uint8_t*>(b.Row(y)), y, 0);
    // Finishes this page and starts an empty directory, so the tags have to be set again for the
    // next bitmap.
    TIFFWriteDirectory(t);
  }
  TIFFClose(t);
}

// A text tag that is absent and one that is empty both leave an empty string here.
struct TiffPage {
  BitmapHandle bitmap;
  std::string documentName, pageName, description;
};

// Every directory of a bilevel min-is-white TIFF, with its text tags.
std::vector<TiffPage> ReadTiffPages(const std::string& path) {
  std::vector<TiffPage> pages;
  TIFF* t = TIFFOpen(path.c_str(), "r");
  // A file that cannot be opened gives no pages, so the caller's check of the page count is what
  // fails.
  if (t == nullptr) return pages;
  // TIFFOpen has already loaded the first directory, so the body runs before TIFFReadDirectory
  // moves on.
  do {
    TiffPage page;
    std::uint32_t w = 0, h = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    page.bitmap.Allocate(static_cast<int>(w), static_cast<int>(h), 1);
    std::vector<std::uint8_t> line(static_cast<std::size_t>(TIFFScanlineSize(t)));
    for (std::uint32_t y = 0; y < h; ++y) {
      TIFFReadScanline(t, line.data(), y, 0);
      // Only the packed bytes are copied, since the bitmap's rows may be longer than a TIFF
      // scanline.
      std::memcpy(page.bitmap.Row(static_cast<int>(y)), line.data(), (w + 7) / 8);
    }
    for (auto [tag, text] : {std::pair{TIFFTAG_DOCUMENTNAME, &page.documentName},
                             std::pair{TIFFTAG_PAGENAME, &page.pageName},
                             std::pair{TIFFTAG_IMAGEDESCRIPTION, &page.description}}) {
      const char* value = nullptr;
      // The text belongs to the TIFF handle and is copied now, before the next directory is read.
      if (TIFFGetField(t, tag, &value) == 1 && value != nullptr) *text = value;
    }
    pages.push_back(std::move(page));
  } while (TIFFReadDirectory(t) == 1);
  TIFFClose(t);
  return pages;
}

// Gives record `record`, counted from 1, without its trailing spaces: record 11 is the 128 bytes
// from offset 1280. A file too short to hold it gives an empty string, and so does a record of
// spaces only, because npos + 1 wraps to 0.
std::string HeaderRecord(const std::string& calsPath, int record) {
  const std::string bytes = Slurp(calsPath);
  if (bytes.size() < static_cast<std::size_t>(record) * 128) return {};
  std::string text = bytes.substr(static_cast<std::size_t>(record - 1) * 128, 128);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

class PagesCli : public ::testing::Test {
 protected:
  void SetUp() override {
    work = tree.Work();
    // The sizes are 37 x 21, 47 x 22 and 57 x 23, each with its own seed, so a page that is
    // swapped or repeated shows up as a difference.
    for (int i = 0; i < 3; ++i) pages.push_back(RandomBitmap(37 + 10 * i, 21 + i, static_cast<std::uint32_t>(7 + i)));
    WriteTiffPages(work + "/three.tif", pages);
    single = RandomBitmap(50, 40, 99);
    WritePbmFile(work + "/single.pbm", single);
  }
  // Takes the arguments without the program's path, which is put in front here; the vector is a
  // copy, so the caller's list stays as it was.
  ProcessResult Cals(std::vector<std::string> args) {
    args.insert(args.begin(), tree.Program());
    return RunProgram(args);
  }
  ToolTree tree;
  std::string work;
  std::vector<BitmapHandle> pages;
  BitmapHandle single;
};

TEST_F(PagesCli, AMultiPageTiffIsNeverCutSilently) {
  const ProcessResult refused = Cals({"convert", work + "/three.tif", work + "/one.png"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("the file has 3 pages and PNG holds one image: pick one with --page N (1 to 3)"),
            std::string::npos)
      << refused.err;
  // The refusal must not leave an output file behind.
  EXPECT_FALSE(fs::exists(work + "/one.png"));

  for (int n = 1; n <= 3; ++n) {
    const std::string out = work + "/page" + std::to_string(n) + ".pbm";
    const ProcessResult r = Cals({"convert", "--page", std::to_string(n), work + "/three.tif", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // --page counts from 1 and the vector from 0; FirstDifference gives -1 when the bitmaps are
    // equal.
    EXPECT_EQ(FirstDifference(ReadPbm(out), pages[static_cast<std::size_t>(n - 1)]), -1) << "page " << n;
  }
  const ProcessResult beyond = Cals({"convert", "--page", "4", work + "/three.tif", work + "/four.pbm"});
  EXPECT_EQ(beyond.exitCode, 1);
  EXPECT_NE(beyond.err.find("--page 4: the file has 3 pages"), std::string::npos) << beyond.err;

  // TIFF output can hold several pages, so the same input needs no --page here.
  const ProcessResult all = Cals({"convert", work + "/three.tif", work + "/all.tif"});
  ASSERT_EQ(all.exitCode, 0) << all.err;
  const auto back = ReadTiffPages(work + "/all.tif");
  ASSERT_EQ(back.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(FirstDifference(back[i].bitmap, pages[i]), -1) << "page " << i + 1;
}

TEST_F(PagesCli, SeveralInputsMakeOneTiffInTheOrderGiven) {
  // The first input becomes a CALS file, so the book below mixes three formats.
  ASSERT_EQ(Cals({"convert", work + "/single.pbm", work + "/single.cal"}).exitCode, 0);
  const ProcessResult r =
      Cals({"convert", work + "/single.cal", work + "/three.tif", work + "/single.pbm", work + "/book.tif"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto back = ReadTiffPages(work + "/book.tif");
  ASSERT_EQ(back.size(), 5u);
  // One page, then three, then one: the multi-page input is expanded in its place, and the same
  // image may come twice.
  const BitmapHandle* expected[] = {&single, &pages[0], &pages[1], &pages[2], &single};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(FirstDifference(back[i].bitmap, *expected[i]), -1) << "page " << i + 1;

  const ProcessResult picked = Cals({"convert", "--page", "1", work + "/three.tif", work + "/single.pbm",
                                     work + "/firsts.tif"});
  ASSERT_EQ(picked.exitCode, 0) << picked.err;
  // Without --page these two inputs would give 3 + 1 = 4 pages.
  ASSERT_EQ(ReadTiffPages(work + "/firsts.tif").size(), 2u) << "--page takes that page of each input";

  const ProcessResult one = Cals({"convert", work + "/single.pbm", work + "/single.cal", work + "/two.png"});
  EXPECT_EQ(one.exitCode, 2) << "a single-image output cannot take several inputs";
  // The first input is good and the second is missing, so the failure comes partway through the
  // list; the message names the output, then the input at fault, and no partial TIFF may remain.
  const ProcessResult bad = Cals({"convert", work + "/single.pbm", work + "/missing.pbm", work + "/bad.tif"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find(work + "/bad.tif: " + work + "/missing.pbm: cannot open"), std::string::npos) << bad.err;
  EXPECT_FALSE(fs::exists(work + "/bad.tif"));
}

TEST_F(PagesCli, HeaderRecordsAreSetCarriedAndMappedToTiff) {
  const std::string notes = "scanned 1994; sheet 2 of 7, rev. B";
  // Uses both spellings, --set KEY=VALUE and --set=KEY=VALUE; in the second, only the first equals
  // sign belongs to the option.
  ProcessResult r = Cals({"convert", "--set", "srcdocid=DOC-0042", "--set=notes=" + notes, "--set", "doccls=CONF",
                          work + "/single.pbm", work + "/a.cal"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(HeaderRecord(work + "/a.cal", 1), "srcdocid: DOC-0042");
  // A record that was not set is still written, with the value NONE, so the later records keep
  // their positions.
  EXPECT_EQ(HeaderRecord(work + "/a.cal", 2), "dstdocid: NONE");
  EXPECT_EQ(HeaderRecord(work + "/a.cal", 6), "doccls: CONF");
  EXPECT_EQ(HeaderRecord(work + "/a.cal", 11), "notes: " + notes);

  // info shows every record as written, in file order.
  const ProcessResult text = Cals({"info", work + "/a.cal"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_NE(text.out.find("  header records:\n    srcdocid: DOC-0042\n    dstdocid: NONE\n"), std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("    rtype: 1\n    rorient: 000,270\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("    notes: " + notes + "\n"), std::string::npos) << text.out;
  const ProcessResult json = Cals({"info", "--json", work + "/a.cal"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_NE(json.out.find("\"headerRecords\": [{\"key\": \"srcdocid\", \"value\": \"DOC-0042\"}, "), std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("{\"key\": \"doccls\", \"value\": \"CONF\"}"), std::string::npos) << json.out;

  // CALS to CALS carries them, Type 1 to Type 2 and back; --set replaces one.
  ASSERT_EQ(Cals({"convert", work + "/a.cal", work + "/b.ct2"}).exitCode, 0);
  ASSERT_EQ(Cals({"convert", "--set", "figid=FIG 3", work + "/b.ct2", work + "/c.cal"}).exitCode, 0);
  // c.cal was made from b.ct2, so a record lost in the first conversion would be missing from both
  // files.
  for (const std::string file : {"/b.ct2", "/c.cal"}) {
    EXPECT_EQ(HeaderRecord(work + file, 1), "srcdocid: DOC-0042") << file;
    EXPECT_EQ(HeaderRecord(work + file, 6), "doccls: CONF") << file;
    EXPECT_EQ(HeaderRecord(work + file, 11), "notes: " + notes) << file;
  }
  // The new figid belongs to the second conversion only; its input keeps NONE.
  EXPECT_EQ(HeaderRecord(work + "/b.ct2", 4), "figid: NONE");
  EXPECT_EQ(HeaderRecord(work + "/c.cal", 4), "figid: FIG 3");
  ASSERT_EQ(Cals({"convert", work + "/c.cal", work + "/c.pbm"}).exitCode, 0);
  EXPECT_EQ(FirstDifference(ReadPbm(work + "/c.pbm"), single), -1) << "the pixels go through untouched";

  ASSERT_EQ(Cals({"convert", work + "/c.cal", work + "/c.tif"}).exitCode, 0);
  const auto tiff = ReadTiffPages(work + "/c.tif");
  ASSERT_EQ(tiff.size(), 1u);
  // srcdocid becomes the document name and figid the page name, while the description lists seven
  // records, one to a line, without rtype and rorient.
  EXPECT_EQ(tiff[0].documentName, "DOC-0042");
  EXPECT_EQ(tiff[0].pageName, "FIG 3");
  EXPECT_EQ(tiff[0].description, "srcdocid: DOC-0042\ndstdocid: NONE\ntxtfilid: NONE\nfigid: FIG 3\nsrcgph: NONE\n"
                                 "doccls: CONF\nnotes: " + notes);
  // A record that cannot be written as found (here a Latin-1 byte) is left
  // out with a note; the others still go over.
  std::string latin = Slurp(work + "/c.cal");
  const std::string record = "notes: caf\xE9 menu";
  // Offset 1280 is 10 * 128, the start of record 11. As many bytes are replaced as are put in, so
  // the image data after the header does not move.
  latin.replace(1280, record.size(), record);
  std::ofstream(work + "/latin.cal", std::ios::binary) << latin;
  const ProcessResult left = Cals({"convert", work + "/latin.cal", work + "/latin2.cal"});
  ASSERT_EQ(left.exitCode, 0) << left.err;
  EXPECT_NE(
      left.err.find("note: header record left out: notes: the value holds a byte that is not printable 7-bit ASCII"),
      std::string::npos)
      << left.err;
  // The record left out falls back to NONE instead of being cut or altered.
  EXPECT_EQ(HeaderRecord(work + "/latin2.cal", 11), "notes: NONE");
  EXPECT_EQ(HeaderRecord(work + "/latin2.cal", 1), "srcdocid: DOC-0042");

  ASSERT_EQ(Cals({"convert", work + "/single.pbm", work + "/plain.tif"}).exitCode, 0);
  const auto plain = ReadTiffPages(work + "/plain.tif");
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].description, "") << "a source without records gives no text tags";
}

TEST_F(PagesCli, SetRefusesWhatTheRecordCannotHold) {
  struct Case {
    std::string set, message;
  };
  // The limit of 121 is the 128-byte record less the 7 characters of "notes: ", so 122 is the
  // first length refused.
  const std::vector<Case> cases = {
      {"rtype=2", "'rtype' is not a settable header record"},
      {"title=x", "'title' is not a settable header record"},
      {"srcdocid", "--set takes KEY=VALUE"},
      {"srcdocid=", "srcdocid: the value is empty"},
      {"notes=" + std::string(122, 'n'), "notes: the value has 122 characters, the record holds 121"},
      {"figid=caf\xC3\xA9", "not printable 7-bit ASCII"},
      {"figid=a\tb", "not printable 7-bit ASCII"},
      {"figid= lead", "may not begin with a space"},
  };
  for (const Case& c : cases) {
    // The input is a good file, so the refusal can only come from the --set argument.
    const ProcessResult r = Cals({"convert", "--set", c.set, work + "/single.pbm", work + "/x.cal"});
    EXPECT_EQ(r.exitCode, 2) << c.set;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.set << ": " << r.err;
  }
  // The cases share one output path, so this single check shows that none of them wrote it.
  EXPECT_FALSE(fs::exists(work + "/x.cal"));
}

}  // namespace
