// G4 TIFF through the program: strips decoded by our coder in every layout, raw G4 strips written, G4 data passed on.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/redirects.h"
#include "tests/support/fax_fixtures.h"
#include "tests/tools/cli_fixture.h"
#include "tests/tools/bitmap_fixtures.h"
#include "tests/tools/run_process.h"
#include "tests/tools/tool_tree.h"
#include "tools/bit_ops.h"
#include "tools/codec_module.h"

namespace {
using namespace cals_test;

// How a test TIFF is laid out; libtiff's own G4 coder writes it.
struct Layout {
  const char* name;
  std::uint16_t fillOrder = FILLORDER_MSB2LSB;
  std::uint32_t rowsPerStrip = 0;  // 0: one strip
  std::uint16_t photometric = PHOTOMETRIC_MINISWHITE;
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  std::uint32_t group4Options = 0;
  bool passesThrough = false;  // its G4 data codes the upright page as it is
};

// The stored rows of `upright` for Orientation 1 or 3 (turned by 180).
BitmapHandle Stored(const BitmapHandle& upright, std::uint16_t orientation) {
  BitmapHandle s;
  s.Allocate(upright.Width, upright.Height, 1);
  for (int y = 0; y < s.Height; ++y)
    for (int x = 0; x < s.Width; ++x)
      SetPixel(s, x, y,
               orientation == ORIENTATION_BOTRIGHT ? Pixel(upright, s.Width - 1 - x, s.Height - 1 - y)
                                                   : Pixel(upright, x, y));
  return s;
}

// The tags of a G4 page of width x height laid out as `l`, for the next
// directory of `t`.
void SetG4Page(TIFF* t, int width, int height, const Layout& l) {
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(t, TIFFTAG_GROUP4OPTIONS, l.group4Options);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, l.photometric);
  TIFFSetField(t, TIFFTAG_FILLORDER, l.fillOrder);
  TIFFSetField(t, TIFFTAG_ORIENTATION, l.orientation);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, l.rowsPerStrip != 0 ? l.rowsPerStrip : static_cast<std::uint32_t>(height));
}

// A G4 TIFF of one width x height page laid out as `l`, open for its data;
// null when libtiff cannot create it.
TIFF* OpenG4Tiff(const std::string& path, int width, int height, const Layout& l) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (t != nullptr) SetG4Page(t, width, height, l);
  return t;
}

void WriteTiff(const std::string& path, const BitmapHandle& upright, const Layout& l) {
  TIFF* t = OpenG4Tiff(path, upright.Width, upright.Height, l);
  ASSERT_NE(t, nullptr);
  const BitmapHandle stored = Stored(upright, l.orientation);
  std::vector<std::uint8_t> line(cals_tool::PackedRowBytes(upright.Width));
  for (int y = 0; y < stored.Height; ++y) {
    std::copy(stored.Row(y), stored.Row(y) + line.size(), line.begin());
    if (l.photometric == PHOTOMETRIC_MINISBLACK) cals_tool::InvertBytes(line.data(), line.size());
    ASSERT_EQ(TIFFWriteScanline(t, line.data(), static_cast<std::uint32_t>(y), 0), 1);
  }
  TIFFClose(t);
}

// What libtiff reads of a TIFF cals wrote: its layout, its first strip as
// stored, and its rows decoded by libtiff's own G4 decoder.
struct Written {
  std::uint16_t compression = 0, fillOrder = 0, orientation = 0;
  std::uint32_t strips = 0;
  std::vector<std::uint8_t> strip;
  BitmapHandle rows;
};
Written ReadBack(const std::string& path) {
  Written w;
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (t == nullptr) return w;
  std::uint32_t width = 0, height = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &w.compression);
  TIFFGetFieldDefaulted(t, TIFFTAG_FILLORDER, &w.fillOrder);
  TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &w.orientation);
  w.strips = TIFFNumberOfStrips(t);
  w.strip.resize(static_cast<std::size_t>(TIFFRawStripSize(t, 0)));
  TIFFReadRawStrip(t, 0, w.strip.data(), static_cast<tmsize_t>(w.strip.size()));
  w.rows.Allocate(static_cast<int>(width), static_cast<int>(height), 1);
  std::vector<std::uint8_t> line(static_cast<std::size_t>(TIFFScanlineSize(t)));
  for (std::uint32_t y = 0; y < height; ++y) {
    if (TIFFReadScanline(t, line.data(), y, 0) < 0) break;
    std::copy(line.begin(), line.end(), w.rows.Row(static_cast<int>(y)));
  }
  TIFFClose(t);
  return w;
}

std::vector<std::uint8_t> FirstStrip(const std::string& path) {
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (t == nullptr) return {};
  std::vector<std::uint8_t> strip(static_cast<std::size_t>(TIFFRawStripSize(t, 0)));
  TIFFReadRawStrip(t, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
  TIFFClose(t);
  return strip;
}

class TiffG4Cli : public CalsCli {
 protected:
  // cals' TIFF output: one MSB-first G4 strip that libtiff decodes to `upright`.
  void ExpectG4Tiff(const Written& w, const BitmapHandle& upright) {
    EXPECT_EQ(w.compression, COMPRESSION_CCITTFAX4);
    EXPECT_EQ(w.fillOrder, FILLORDER_MSB2LSB);
    EXPECT_EQ(w.orientation, ORIENTATION_TOPLEFT);
    EXPECT_EQ(w.strips, 1u);
    EXPECT_EQ(FirstDifference(w.rows, upright), -1);
  }
};

TEST_F(TiffG4Cli, EveryStripLayoutReadsExactlyAndComesOutAsOneG4Strip) {
  ASSERT_TRUE(tree.RealCoder()) << "the fax coder module was not built";
  const BitmapHandle upright = RandomBitmap(301, 203, 11);  // odd width: the last byte is partial
  const Layout layouts[] = {
      {"one strip", FILLORDER_MSB2LSB, 0, PHOTOMETRIC_MINISWHITE, ORIENTATION_TOPLEFT, 0, true},
      {"one strip, least significant bit first", FILLORDER_LSB2MSB, 0, PHOTOMETRIC_MINISWHITE, ORIENTATION_TOPLEFT,
       0, true},
      {"strips of 64 rows, the last one short", FILLORDER_MSB2LSB, 64},
      {"strips of 64 rows, least significant bit first", FILLORDER_LSB2MSB, 64},
      {"min-is-black", FILLORDER_MSB2LSB, 0, PHOTOMETRIC_MINISBLACK},
      {"stored upside down", FILLORDER_MSB2LSB, 0, PHOTOMETRIC_MINISWHITE, ORIENTATION_BOTRIGHT},
      {"uncompressed mode allowed: read by libtiff", FILLORDER_MSB2LSB, 0, PHOTOMETRIC_MINISWHITE,
       ORIENTATION_TOPLEFT, GROUP4OPT_UNCOMPRESSED},
  };
  int n = 0;
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    const std::string base = work + "/layout" + std::to_string(n++);
    WriteTiff(base + ".tif", upright, l);

    const ProcessResult toPbm = Cals({"convert", base + ".tif", base + ".pbm"});
    ASSERT_EQ(toPbm.exitCode, 0) << toPbm.err;
    EXPECT_EQ(FirstDifference(ReadPbm(base + ".pbm"), upright), -1);

    const ProcessResult toTiff = Cals({"convert", base + ".tif", base + "-out.tif"});
    ASSERT_EQ(toTiff.exitCode, 0) << toTiff.err;
    const Written w = ReadBack(base + "-out.tif");
    ExpectG4Tiff(w, upright);
    if (l.passesThrough) {
      std::vector<std::uint8_t> in = FirstStrip(base + ".tif");
      if (l.fillOrder == FILLORDER_LSB2MSB)
        for (std::uint8_t& b : in) b = cals_tool::ReverseBits(b);
      EXPECT_EQ(w.strip, in) << "the G4 data went through as it is";
    }
  }
}

// CALS Type 1 to TIFF: the CALS file's G4 data becomes the strip as it is
// when the lines stay; turned upright, they are coded anew by our coder.
TEST_F(TiffG4Cli, CalsDataBecomesTheStripWhenTheLinesStay) {
  ASSERT_TRUE(tree.RealCoder()) << "the fax coder module was not built";
  const auto codec = cals_tool::CodecModule::Load();
  auto files = Orbimatix::Kernel::Codecs::KernelCodecsRedirects::ForFiles();
  BitmapHandle upright = RandomBitmap(299, 150, 5);
  upright.XResolution = upright.YResolution = 300;
  const std::string cal = work + "/page.cal";
  ASSERT_EQ(codec->Save(cal, files, upright, 50), 1);
  const std::vector<std::uint8_t> file = cals_tool::ReadWholeFile(cal);
  const std::vector<std::uint8_t> data(file.begin() + 2048, file.end());

  ASSERT_EQ(Cals({"convert", cal, work + "/page.tif"}).exitCode, 0);
  const Written w = ReadBack(work + "/page.tif");
  ExpectG4Tiff(w, upright);
  EXPECT_EQ(w.strip, data);

  BitmapHandle turned = Stored(upright, ORIENTATION_BOTRIGHT);
  turned.ViewPerspective = 3;
  turned.XResolution = turned.YResolution = 300;
  ASSERT_EQ(codec->Save(work + "/turned.cal", files, turned, 50), 1);
  const std::vector<std::uint8_t> turnedFile = cals_tool::ReadWholeFile(work + "/turned.cal");
  const std::vector<std::uint8_t> turnedData(turnedFile.begin() + 2048, turnedFile.end());
  ASSERT_EQ(Cals({"convert", work + "/turned.cal", work + "/turned.tif"}).exitCode, 0);
  const Written t = ReadBack(work + "/turned.tif");
  ExpectG4Tiff(t, upright);
  EXPECT_NE(t.strip, turnedData) << "not the stored lines' coding";
  EXPECT_EQ(t.strip, data) << "coded anew from the upright rows";
}

// A G4 TIFF to CALS Type 1: a whole-page strip that codes the upright page
// becomes the CALS data as it is (most significant bit first, zero bytes
// after its EOFB left out); any other layout, and data that does not end
// with EOFB, is coded anew by our coder. The strip is no coding our coder
// writes, so each case shows which way it went.
TEST_F(TiffG4Cli, StripBecomesTheCalsDataWhenItCodesTheUprightPage) {
  ASSERT_TRUE(tree.RealCoder()) << "the fax coder module was not built";
  const auto codec = cals_tool::CodecModule::Load();
  const fax_test::HandCodedPage hand = fax_test::HorizontalModeCoding(301, 204);
  // The first 102 lines and the other 102 lines as two strips: 102 is a
  // whole number of the fixture's six-line pattern.
  const fax_test::HandCodedPage half = fax_test::HorizontalModeCoding(301, 102);
  // Less its last 24 bits: the lines and at most 7 zero bits of the EOFB.
  std::vector<std::uint8_t> noEofb(hand.coded.begin(), hand.coded.end() - 3);
  std::vector<std::uint8_t> zerosAfter = hand.coded;
  zerosAfter.insert(zerosAfter.end(), 5, 0);
  std::vector<std::uint8_t> bytesAfter = hand.coded;
  bytesAfter.insert(bytesAfter.end(), {0x55, 0x00});
  std::vector<std::uint8_t> reversed = hand.coded;
  for (std::uint8_t& b : reversed) b = cals_tool::ReverseBits(b);
  struct Case {
    std::vector<std::vector<std::uint8_t>> strips;  // as the file holds them
    Layout layout;
  };
  const Case cases[] = {
      {{hand.coded}, {"one strip", FILLORDER_MSB2LSB, 0, PHOTOMETRIC_MINISWHITE, ORIENTATION_TOPLEFT, 0, true}},
      {{reversed},
       {"least significant bit first", FILLORDER_LSB2MSB, 0, PHOTOMETRIC_MINISWHITE, ORIENTATION_TOPLEFT, 0, true}},
      {{zerosAfter},
       {"zero bytes after EOFB", FILLORDER_MSB2LSB, 0, PHOTOMETRIC_MINISWHITE, ORIENTATION_TOPLEFT, 0, true}},
      {{noEofb}, {"no EOFB"}},
      {{bytesAfter}, {"bytes after EOFB"}},
      {{half.coded, half.coded}, {"two strips", FILLORDER_MSB2LSB, 102}},
      {{hand.coded}, {"min-is-black", FILLORDER_MSB2LSB, 0, PHOTOMETRIC_MINISBLACK}},
      {{hand.coded}, {"stored upside down", FILLORDER_MSB2LSB, 0, PHOTOMETRIC_MINISWHITE, ORIENTATION_BOTRIGHT}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const Layout& l = c.layout;
    SCOPED_TRACE(l.name);
    const std::string base = work + "/strip" + std::to_string(n++);
    TIFF* t = OpenG4Tiff(base + ".tif", hand.page.Width, hand.page.Height, l);
    ASSERT_NE(t, nullptr);
    for (std::size_t i = 0; i < c.strips.size(); ++i) {
      std::vector<std::uint8_t> strip = c.strips[i];
      ASSERT_EQ(TIFFWriteRawStrip(t, static_cast<std::uint32_t>(i), strip.data(), static_cast<tmsize_t>(strip.size())),
                static_cast<tmsize_t>(strip.size()));
    }
    TIFFClose(t);
    // The page as read: upright, black where the coding says so.
    BitmapHandle upright = Stored(hand.page, l.orientation);
    if (l.photometric == PHOTOMETRIC_MINISBLACK)
      for (int y = 0; y < upright.Height; ++y)
        cals_tool::InvertBytes(upright.Row(y), cals_tool::PackedRowBytes(upright.Width));

    const ProcessResult r = Cals({"convert", "--verify", base + ".tif", base + ".cal"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::uint8_t> file = cals_tool::ReadWholeFile(base + ".cal");
    ASSERT_GT(file.size(), 2048u);
    const std::vector<std::uint8_t> data(file.begin() + 2048, file.end());
    EXPECT_EQ(data, l.passesThrough ? hand.coded : codec->EncodeG4(upright));
    ASSERT_EQ(Cals({"convert", base + ".cal", base + ".pbm"}).exitCode, 0);
    EXPECT_EQ(FirstDifference(ReadPbm(base + ".pbm"), upright), -1);
  }
}

// --page N of a multi-page TIFF: the CALS data is that page's own strip.
TEST_F(TiffG4Cli, PageOfAMultiPageTiffPassesItsOwnStrip) {
  ASSERT_TRUE(tree.RealCoder()) << "the fax coder module was not built";
  const fax_test::HandCodedPage pages[] = {fax_test::HorizontalModeCoding(301, 204),
                                           fax_test::HorizontalModeCoding(97, 55)};
  TIFF* t = OpenG4Tiff(work + "/pages.tif", pages[0].page.Width, pages[0].page.Height, Layout{"page 1"});
  ASSERT_NE(t, nullptr);
  for (std::size_t p = 0; p < std::size(pages); ++p) {
    if (p > 0) {
      ASSERT_EQ(TIFFWriteDirectory(t), 1);
      SetG4Page(t, pages[p].page.Width, pages[p].page.Height, Layout{"page 2"});
    }
    std::vector<std::uint8_t> strip = pages[p].coded;
    ASSERT_EQ(TIFFWriteRawStrip(t, 0, strip.data(), static_cast<tmsize_t>(strip.size())),
              static_cast<tmsize_t>(strip.size()));
  }
  TIFFClose(t);
  for (std::size_t p = 0; p < std::size(pages); ++p) {
    SCOPED_TRACE(p + 1);
    const std::string out = work + "/page" + std::to_string(p + 1);
    const ProcessResult r = Cals({"convert", "--page", std::to_string(p + 1), work + "/pages.tif", out + ".cal"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::uint8_t> file = cals_tool::ReadWholeFile(out + ".cal");
    ASSERT_GT(file.size(), 2048u);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 2048, file.end()), pages[p].coded);
    ASSERT_EQ(Cals({"convert", out + ".cal", out + ".pbm"}).exitCode, 0);
    EXPECT_EQ(FirstDifference(ReadPbm(out + ".pbm"), pages[p].page), -1);
  }
}

// G4 data that codes more lines than its header states (the first ones
// make the page, the load never looks past them) is coded anew in every
// output that would take it as it is: the lines past the header's must not
// ride along unseen behind a header that leaves them out.
TEST_F(TiffG4Cli, DataOfMoreLinesThanTheHeaderStatesIsCodedAnew) {
  ASSERT_TRUE(tree.RealCoder()) << "the fax coder module was not built";
  const auto codec = cals_tool::CodecModule::Load();
  const fax_test::HandCodedPage taller = fax_test::HorizontalModeCoding(301, 204);
  fax_test::HandCodedPage stated = fax_test::HorizontalModeCoding(301, 150);
  stated.page.XResolution = stated.page.YResolution = 300;
  const std::vector<std::uint8_t> codedAnew = codec->EncodeG4(stated.page);

  TIFF* t = OpenG4Tiff(work + "/taller.tif", 301, 150, Layout{"one strip"});
  ASSERT_NE(t, nullptr);
  std::vector<std::uint8_t> strip = taller.coded;
  ASSERT_EQ(TIFFWriteRawStrip(t, 0, strip.data(), static_cast<tmsize_t>(strip.size())),
            static_cast<tmsize_t>(strip.size()));
  TIFFClose(t);
  auto files = Orbimatix::Kernel::Codecs::KernelCodecsRedirects::ForFiles();
  ASSERT_EQ(codec->Save(work + "/stated.cal", files, stated.page, 50), 1);
  std::vector<std::uint8_t> cal = cals_tool::ReadWholeFile(work + "/stated.cal");
  cal.resize(2048);
  cal.insert(cal.end(), taller.coded.begin(), taller.coded.end());
  {
    std::FILE* f = std::fopen((work + "/taller.cal").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(cal.data(), 1, cal.size(), f);
    std::fclose(f);
  }

  const auto holds = [](const std::vector<std::uint8_t>& file, const std::vector<std::uint8_t>& part) {
    return std::search(file.begin(), file.end(), part.begin(), part.end()) != file.end();
  };
  for (const char* source : {"taller.tif", "taller.cal"}) {
    for (const char* target : {".cal", ".tif", ".pdf"}) {
      SCOPED_TRACE(std::string(source) + " to " + target);
      const std::string out = work + "/" + source + target;
      const ProcessResult r = Cals({"convert", work + "/" + source, out});
      ASSERT_EQ(r.exitCode, 0) << r.err;
      const std::vector<std::uint8_t> file = cals_tool::ReadWholeFile(out);
      EXPECT_FALSE(holds(file, taller.coded)) << "the source's data went over as it is";
      EXPECT_TRUE(holds(file, codedAnew));
    }
  }
}

// A strip whose data our coder rejects fails the conversion with the
// coder's status, and leaves no output.
TEST_F(TiffG4Cli, DamagedStripFailsWithTheCodersStatus) {
  const BitmapHandle upright = RandomBitmap(200, 100, 3);
  WriteTiff(work + "/good.tif", upright, Layout{"one strip"});
  std::vector<std::uint8_t> bytes = cals_tool::ReadWholeFile(work + "/good.tif");
  TIFF* t = TIFFOpen((work + "/good.tif").c_str(), "r");
  ASSERT_NE(t, nullptr);
  const std::uint64_t* offsets = nullptr;
  ASSERT_EQ(TIFFGetField(t, TIFFTAG_STRIPOFFSETS, &offsets), 1);
  const std::uint64_t at = offsets[0];
  TIFFClose(t);
  for (std::size_t i = 0; i < 16; ++i) bytes[at + 8 + i] = 0x02;  // extension codes: no T.6 this coder reads
  {
    std::FILE* f = std::fopen((work + "/bad.tif").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  const ProcessResult r = Cals({"convert", work + "/bad.tif", work + "/bad.pbm"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("(status -40"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(work + "/bad.pbm"));
}

}  // namespace
