// The whole road: the codec saves and loads Type 1 files through the real fax coder; libtiff reads their G4 data.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>

#include "codec/codec.h"
#include "faxcoder/g4/testing/tiff_g4.h"
#include "host/stored_g4_coding.h"
#include "tests/support/fax_fixtures.h"

namespace {
using namespace fax_test;

// The tests below cut saved Type 1 files at this offset to separate the header from the G4 data.
constexpr std::size_t kCalsHeaderSize = 2048;

// Saves under a name in the in-memory files with a codec made for this call. The bitmap is not
// const because the save may change its ViewPerspective while it runs; the tests check that it is
// put back. Format 50 writes Type 1, and 130 is used below for the tiled save.
Status Save(Codecs::MemoryFiles& files, BitmapHandle& bitmap, const char* name, std::int32_t format = 50,
            std::uint32_t flags = 0, Object* userData = nullptr) {
  Codecs::KernelCodecsRedirects io = files.Redirects();
  SAVEDISPATCH request;
  request.pszFile = name;
  request.pRedirects = &io;
  request.pBitmap = &bitmap;
  request.nBits = 1;
  request.nFormat = format;
  request.uFlags = flags;
  request.pUserData = userData;
  Codecs::Codec codec;
  return codec.fltSave(&request);
}

// Uses a new codec as well, so nothing but the bytes in the files passes from a save to a load.
Status Load(Codecs::MemoryFiles& files, BitmapHandle& bitmap, const char* name) {
  Codecs::KernelCodecsRedirects io = files.Redirects();
  FILEINFO fileInfo;
  LOADDISPATCH request;
  request.pszFile = name;
  request.pRedirects = &io;
  request.pBitmap = &bitmap;
  request.pFileInfo = &fileInfo;
  Codecs::Codec codec;
  return codec.fltLoad(&request);
}

// The header records the orientation; the coder keeps the lines in stored
// order both ways, so pixels and ViewPerspective come back as they were.
TEST(CalsRoad, TypeOneRoundTripInEveryViewPerspective) {
  BitmapHandle page = MakePage(1000, 700);
  page.XResolution = 290;  // written as the density step 300
  for (std::int32_t view = 1; view <= 8; ++view) {
    SCOPED_TRACE(view);
    page.ViewPerspective = view;
    // New for each view, so a load cannot pick up the file saved for the view before.
    Codecs::MemoryFiles files;
    ASSERT_EQ(Save(files, page, "page.cal"), 1);
    EXPECT_EQ(page.ViewPerspective, view) << "the save puts the bitmap's ViewPerspective back";
    BitmapHandle loaded;
    ASSERT_EQ(Load(files, loaded, "page.cal"), 1);
    EXPECT_EQ(FirstDifferentRow(loaded, page), -1);
    EXPECT_EQ(loaded.ViewPerspective, view);
    EXPECT_EQ(loaded.XResolution, 300);
    EXPECT_EQ(loaded.YResolution, 300);
  }
}

TEST(CalsRoad, LibtiffReadsTheTypeOneData) {
  BitmapHandle page = ReadSample("text200.pbm.gz");
  page.XResolution = 200;
  Codecs::MemoryFiles files;
  ASSERT_EQ(Save(files, page, "text200.cal"), 1);
  const std::vector<std::uint8_t> file = files.Get("text200.cal");
  // Without this the iterator arithmetic on the next line could run past the end of a short file.
  ASSERT_GT(file.size(), kCalsHeaderSize);
  const std::vector<std::uint8_t> coded(file.begin() + kCalsHeaderSize, file.end());

  std::vector<std::uint8_t> pixels;
  const auto width = static_cast<std::uint32_t>(page.Width), height = static_cast<std::uint32_t>(page.Height);
  // G4 data does not carry its own dimensions, so the TIFF wrapper is given the page's width and
  // height. An independent decoder shows errors that a matching encoder and decoder would hide
  // from a round trip.
  ASSERT_TRUE(g4::testing::TiffReadG4(g4::testing::TiffWrapG4(coded, width, height), pixels));
  // Rounds up to whole bytes: a width of 1001 gives 1008 / 8 = 126.
  const std::size_t rowBytes = (width + 7) / 8;
  ASSERT_EQ(pixels.size(), rowBytes * height);
  // Compared row by row, so padding at the end of a bitmap row stays out of it. The size check
  // above keeps the reads within pixels.
  for (std::uint32_t y = 0; y < height; ++y)
    ASSERT_EQ(std::memcmp(pixels.data() + y * rowBytes, page.Row(static_cast<std::int32_t>(y)), rowBytes), 0)
        << "row " << y;
}

// The host's stored coding reaches the coder through the codec's Type 1
// save, behind the header, whatever the ViewPerspective the header records;
// the tiled save codes its tiles as without it.
TEST(CalsRoad, StoredCodingGoesBehindTheTypeOneHeaderOnly) {
  // Holds a page together with a different valid coding of the same pixels. The references taken
  // from it below stay valid only as long as it lives.
  HandCodedPage hand = HorizontalModeCoding(1000, 700);
  BitmapHandle& page = hand.page;
  page.XResolution = 300;
  page.ViewPerspective = 3;
  Codecs::MemoryFiles files;
  // Saved without flag or record, this file supplies the expected header and shows the coder's own
  // coding.
  ASSERT_EQ(Save(files, page, "coded.cal"), 1);
  const std::vector<std::uint8_t> coded = files.Get("coded.cal");
  const std::vector<std::uint8_t>& stored = hand.coded;
  // If the two codings were equal, the checks below could not tell whether the stored bytes or
  // newly coded ones went out.
  ASSERT_NE(std::vector<std::uint8_t>(coded.begin() + kCalsHeaderSize, coded.end()), stored)
      << "the fixture must not be our coder's own coding";
  Codecs::StoredG4Coding record(1000, 700, stored);

  ASSERT_EQ(Save(files, page, "stored.cal", 50, Codecs::kSaveFlagStoredG4, &record), 1);
  EXPECT_EQ(page.ViewPerspective, 3);
  const std::vector<std::uint8_t> file = files.Get("stored.cal");
  EXPECT_TRUE(std::equal(coded.begin(), coded.begin() + kCalsHeaderSize, file.begin()))
      << "the header as without the record";
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + kCalsHeaderSize, file.end()), stored);
  // Loading the file back shows that the bytes passed through do decode to this page, and that the
  // header still records view 3.
  BitmapHandle loaded;
  ASSERT_EQ(Load(files, loaded, "stored.cal"), 1);
  EXPECT_EQ(FirstDifferentRow(loaded, page), -1);
  EXPECT_EQ(loaded.ViewPerspective, 3);

  // The two tiled files are compared whole, header included, so flag and record must leave no
  // trace in this format.
  ASSERT_EQ(Save(files, page, "tiled.ct2", 130), 1);
  ASSERT_EQ(Save(files, page, "tiled-flagged.ct2", 130, Codecs::kSaveFlagStoredG4, &record), 1);
  EXPECT_EQ(files.Get("tiled-flagged.ct2"), files.Get("tiled.ct2"));
}

}  // namespace
