// Raw loads and saves through the fax coder module: round trip, bitmap settings, bad data, refusals, memory, progress.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "faxbridge/fax_bridge.h"
#include "host/calling_thread_flag.h"
#include "host/g4_coding_extent.h"
#include "host/orientation.h"
#include "host/stored_g4_coding.h"
#include "tests/support/fax_fixtures.h"
#include "tests/support/page_advice.h"

namespace {
using namespace fax_test;

// Coded data written bit by bit from strings of '0' and '1', padded with 0
// to a byte boundary.
std::vector<std::uint8_t> Bits(const std::string& bits) {
  std::vector<std::uint8_t> out((bits.size() + 7) / 8, 0);
  for (std::size_t i = 0; i < bits.size(); ++i)
    if (bits[i] == '1') out[i / 8] = static_cast<std::uint8_t>(out[i / 8] | (0x80u >> (i % 8)));
  return out;
}

Status LoadRaw(const std::vector<std::uint8_t>& file, const LOADINFO& info, BitmapHandle& out) {
  MemoryIo m(file);
  LOADINFO copy = info;
  return Codecs::BridgeLoadRawFax({.pDispatch = &m.load, .fd = &m.stream, .pLoadInfo = &copy, .pBitmap = &out});
}

TEST(RawModule, SaveThenLoadFromAnOffset) {
  BitmapHandle page = MakePage(1728, 1100);
  MemoryIo out(std::vector<std::uint8_t>(300, 0xAB));
  out.stream.Seek(0, kSeekEnd);
  std::uint32_t size = 0;
  ASSERT_EQ(Codecs::BridgeSaveRawFax(
                {.pDispatch = &out.save, .fd = &out.stream, .pBitmap = &page, .nFormat = 50, .pSize = &size}),
            1);
  EXPECT_EQ(size, out.stream.Bytes().size() - 300);

  struct Case {
    std::uint32_t flags;
    std::int32_t yResolution, expectedY, expectedView;
  };
  const Case cases[] = {{orientation::k090_270, 0, 300, 8}, {orientation::k000_270, 400, 400, 1}, {0, 0, 300, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    LOADINFO info = LoadInfo(1728, 1100, 300);
    info.Flags = c.flags;
    info.YResolution = c.yResolution;
    BitmapHandle loaded;
    ASSERT_EQ(LoadRaw(out.stream.Bytes(), info, loaded), 1);
    EXPECT_EQ(FirstDifferentRow(loaded, page), -1) << "lines in stored order, whatever the orientation";
    EXPECT_EQ(loaded.XResolution, 300);
    EXPECT_EQ(loaded.YResolution, c.expectedY);
    EXPECT_EQ(loaded.ViewPerspective, c.expectedView);
  }
}

// Two sound lines of width 64 (white 0-9, black 10-19, white to the end),
// then a fault of each kind; the claimed height is far beyond the data.
TEST(RawModule, BadDataKeepsTheLinesBeforeTheFault) {
  const std::string twoLines = "001" "00111" "0000100" "1"  // horizontal: white 10, black 10; V0 to the end
                               "111";                         // the same line again: V0 three times
  struct Case {
    const char* name;
    std::string tail;
    Status expected;
  };
  const Case cases[] = {
      {"data ends", "", -401},
      {"extension code", "0000001000", -402},
      {"vertical mode past the end of the line", "11" "0000011", -403},
      {"horizontal mode of two empty runs", "001" "00110101" "0000110111", -404},
      {"EOFB before the last line", "000000000001" "000000000001", -405},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> file(16, 0xFF);  // bytes before Offset are never read as data
    const std::vector<std::uint8_t> coded = Bits(twoLines + c.tail);
    file.insert(file.end(), coded.begin(), coded.end());
    BitmapHandle loaded;
    ASSERT_EQ(LoadRaw(file, LoadInfo(64, 1000000, 16), loaded), c.expected);
    ASSERT_EQ(loaded.Height, 1000000);
    for (std::int32_t y = 0; y < 3; ++y) {
      const std::uint8_t expected[8] = {0, static_cast<std::uint8_t>(y < 2 ? 0x3F : 0),
                                        static_cast<std::uint8_t>(y < 2 ? 0xF0 : 0)};
      EXPECT_EQ(std::memcmp(loaded.Row(y), expected, 8), 0) << "row " << y;
    }
  }
}

// A load that decodes every line tells the host's extent record where its
// lines, or the EOFB right after them, end; a failed one leaves it unset.
TEST(RawModule, WholeLoadTellsWhereTheCodingEnds) {
  const std::string twoLines = "001" "00111" "0000100" "1" "111";  // 19 bits, as above
  const std::string eofb = "000000000001" "000000000001";
  struct Case {
    const char* name;
    std::vector<std::uint8_t> coded;
    Status expected;
    bool known;
    std::uint64_t bytes;
    bool endsWithEofb;
  };
  std::vector<std::uint8_t> zerosAfter = Bits(twoLines + eofb);
  zerosAfter.insert(zerosAfter.end(), 4, 0);
  const Case cases[] = {
      {"two lines and EOFB", Bits(twoLines + eofb), 1, true, 6, true},
      {"zero bytes after the EOFB", zerosAfter, 1, true, 6, true},
      {"a third line after them", Bits(twoLines + "111" + eofb), 1, true, 3, false},
      {"no EOFB", Bits(twoLines), 1, true, 3, false},
      {"data ends in the second line", Bits(twoLines.substr(0, 17)), -401, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> file(16, 0xFF);
    file.insert(file.end(), c.coded.begin(), c.coded.end());
    MemoryIo in(file);
    LOADINFO info = LoadInfo(64, 2, 16);
    BitmapHandle loaded;
    Codecs::G4CodingExtent extent;
    ASSERT_EQ(Codecs::BridgeLoadRawFax(
                  {.pDispatch = &in.load, .fd = &in.stream, .pLoadInfo = &info, .pBitmap = &loaded, .lpUserData = &extent}),
              c.expected);
    EXPECT_EQ(extent.known, c.known);
    EXPECT_EQ(extent.bytes, c.bytes);
    EXPECT_EQ(extent.endsWithEofb, c.endsWithEofb);
  }
}

// A large bitmap is made present a band (here 15,625 lines) ahead of the
// decoder: the first band at once, and of the 8 MB a header claims for two
// lines of data, the lines past it take no memory. On a thread of its own, whose kept pixel
// block (cleared whole when reused) none reuses.
TEST(RawModule, DataThatEndsEarlyTakesNoMemoryPastABand) {
  std::thread([] {
    std::vector<std::uint8_t> file(16, 0xFF);
    const std::vector<std::uint8_t> coded = Bits("001" "00111" "0000100" "1" "111");
    file.insert(file.end(), coded.begin(), coded.end());
    BitmapHandle loaded;
    ASSERT_EQ(LoadRaw(file, LoadInfo(64, 1000000, 16), loaded), -401);
    EXPECT_EQ(loaded.Row(1)[1], 0x3F);
    EXPECT_GE(page_advice::ResidentPages(loaded.Row(0), loaded.Row(15624)), 15624u * 8 / 4096) << "the first band";
    EXPECT_EQ(page_advice::ResidentPages(loaded.Row(15625 + 1024), loaded.Row(999999) + loaded.Stride()), 0u);
  }).join();
}

TEST(RawModule, SaveRefusals) {
  struct Case {
    const char* name;
    std::int32_t bits;
    bool describeOnly;
    std::uint64_t failWrite;
    Status expected;
  };
  const Case cases[] = {
      {"no pixels", 1, true, 0, -303},
      {"8 bits per pixel", 8, false, 0, -302},
      {"short write", 1, false, 1, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitmapHandle bitmap;
    if (c.describeOnly) {
      bitmap.Width = bitmap.Height = 100;
    } else {
      ASSERT_EQ(bitmap.Allocate(100, 100, c.bits), 1);
    }
    MemoryIo m;
    if (c.failWrite != 0) m.stream.FailWritesFrom(c.failWrite);
    std::uint32_t size = 99;
    EXPECT_EQ(Codecs::BridgeSaveRawFax(
                  {.pDispatch = &m.save, .fd = &m.stream, .pBitmap = &bitmap, .nFormat = 50, .pSize = &size}),
              c.expected);
    EXPECT_EQ(size, 0u);
  }
}

// The lines done that a hook hears of in bands of `band` lines, the last
// band cut at `last`.
std::vector<std::int32_t> bands(std::int32_t band, std::int32_t last) {
  std::vector<std::int32_t> done;
  for (std::int32_t d = band; d < last; d += band) done.push_back(d);
  done.push_back(last);
  return done;
}

// Progress comes in bands while the lines are coded, with the dispatch's
// user data: at least 256 lines a band, about 64 bands an image, the last
// report the full height. A load that stops at a fault reports last the
// lines it kept.
TEST(RawModule, ProgressByBandsOfLines) {
  ProgressRecorder progress;
  Object userData;

  struct Case {
    std::int32_t width, height, band;
  };
  const Case cases[] = {{1728, 1100, 256}, {64, 20000, 313}, {100, 100, 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    BitmapHandle page = MakePage(c.width, c.height);
    MemoryIo out;
    progress.Clear();
    ASSERT_EQ(Codecs::BridgeSaveRawFax({.pDispatch = &out.save,
                                        .fd = &out.stream,
                                        .pBitmap = &page,
                                        .nFormat = 50,
                                        .pFunction = progress.Callback(),
                                        .lpUserData = &userData}),
              1);
    progress.Expect(&userData, bands(c.band, c.height), c.height);

    progress.Clear();
    BitmapHandle loaded;
    MemoryIo in(out.stream.Bytes());
    LOADINFO info = LoadInfo(c.width, c.height, 0);
    ASSERT_EQ(Codecs::BridgeLoadRawFax({.pDispatch = &in.load,
                                        .fd = &in.stream,
                                        .pLoadInfo = &info,
                                        .pBitmap = &loaded,
                                        .pFunction = progress.Callback(),
                                        .lpUserData = &userData}),
              1);
    progress.Expect(&userData, bands(c.band, c.height), c.height);
  }

  // 700 lines and an EOFB, loaded as 1100 lines.
  BitmapHandle page = MakePage(1728, 700);
  MemoryIo out;
  ASSERT_EQ(Codecs::BridgeSaveRawFax({.pDispatch = &out.save, .fd = &out.stream, .pBitmap = &page, .nFormat = 50}), 1);
  progress.Clear();
  BitmapHandle loaded;
  MemoryIo in(out.stream.Bytes());
  LOADINFO info = LoadInfo(1728, 1100, 0);
  EXPECT_EQ(Codecs::BridgeLoadRawFax({.pDispatch = &in.load,
                                      .fd = &in.stream,
                                      .pLoadInfo = &info,
                                      .pBitmap = &loaded,
                                      .pFunction = progress.Callback(),
                                      .lpUserData = &userData}),
            -405);
  progress.Expect(&userData, bands(256, 700), 1100);
}

// A page large enough to be coded in bands on every core comes out as the
// calling thread alone codes it, with the same progress in line order.
TEST(RawModule, BandsOnEveryCoreCodeTheBytesOfOneThread) {
  ProgressRecorder progress;
  Object userData;
  BitmapHandle page = MakePage(3001, 3001);
  std::vector<std::uint8_t> coded[2];
  for (const std::uint32_t flags : {Codecs::kSaveFlagCallingThread, 0u}) {
    SCOPED_TRACE(flags);
    MemoryIo out;
    progress.Clear();
    ASSERT_EQ(Codecs::BridgeSaveRawFax({.pDispatch = &out.save,
                                        .fd = &out.stream,
                                        .pBitmap = &page,
                                        .nFormat = 50,
                                        .uFlags = flags,
                                        .pFunction = progress.Callback(),
                                        .lpUserData = &userData}),
              1);
    progress.Expect(&userData, bands(256, 3001), 3001);
    coded[flags == 0] = out.stream.Bytes();
  }
  EXPECT_EQ(coded[1], coded[0]);
  BitmapHandle loaded;
  ASSERT_EQ(LoadRaw(coded[1], LoadInfo(3001, 3001), loaded), 1);
  EXPECT_EQ(FirstDifferentRow(loaded, page), -1);
}

// A host's stored coding goes out as it is only with the flag, as the
// dispatch's user data, and of the bitmap's own size; in every other case
// the bitmap is coded, as the coder never takes bytes that do not claim to
// be this bitmap's. That the bytes hold exactly those lines is the host's
// word, checked where it reads them (the tool's pass-through tests).
TEST(RawModule, StoredCodingIsWrittenOnlyWhereItDescribesTheBitmap) {
  HandCodedPage hand = HorizontalModeCoding(1728, 1100);
  BitmapHandle& page = hand.page;
  MemoryIo reference;
  ASSERT_EQ(Codecs::BridgeSaveRawFax({.pDispatch = &reference.save, .fd = &reference.stream, .pBitmap = &page}), 1);
  const std::vector<std::uint8_t> coded = reference.stream.Bytes();
  // Not our coder's coding of this page: what comes out shows which way the save went.
  const std::vector<std::uint8_t>& stored = hand.coded;
  ASSERT_NE(stored, coded);

  Codecs::StoredG4Coding ofThePage(1728, 1100, stored);
  Codecs::StoredG4Coding narrower(1727, 1100, stored);
  Codecs::StoredG4Coding shorter(1728, 1099, stored);
  Codecs::StoredG4Coding empty(1728, 1100, {});
  Object otherUserData;
  struct Case {
    const char* name;
    std::uint32_t flags;
    Object* userData;
    bool storedGoesOut;
  };
  const Case cases[] = {
      {"flag and a record of the bitmap's size", Codecs::kSaveFlagStoredG4, &ofThePage, true},
      {"other flag bits set too", Codecs::kSaveFlagStoredG4 | 0x5u, &ofThePage, true},
      {"record one pixel narrower", Codecs::kSaveFlagStoredG4, &narrower, false},
      {"record one line shorter", Codecs::kSaveFlagStoredG4, &shorter, false},
      {"record without bytes", Codecs::kSaveFlagStoredG4, &empty, false},
      {"record without the flag", 0x5u, &ofThePage, false},
      {"flag with user data of another type", Codecs::kSaveFlagStoredG4, &otherUserData, false},
      {"flag without user data", Codecs::kSaveFlagStoredG4, nullptr, false},
  };
  ProgressRecorder progress;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryIo out;
    std::uint32_t size = 0;
    progress.Clear();
    ASSERT_EQ(Codecs::BridgeSaveRawFax({.pDispatch = &out.save,
                                        .fd = &out.stream,
                                        .pBitmap = &page,
                                        .nFormat = 50,
                                        .uFlags = c.flags,
                                        .pFunction = progress.Callback(),
                                        .lpUserData = c.userData,
                                        .pSize = &size}),
              1);
    EXPECT_EQ(out.stream.Bytes(), c.storedGoesOut ? stored : coded);
    EXPECT_EQ(size, out.stream.Bytes().size());
    if (c.storedGoesOut) progress.Expect(c.userData, {1100}, 1100);  // all lines at once
  }

  // A bitmap without 1-bit pixels is refused with the record as without it.
  BitmapHandle gray;
  ASSERT_EQ(gray.Allocate(1728, 1100, 8), 1);
  MemoryIo out;
  EXPECT_EQ(Codecs::BridgeSaveRawFax({.pDispatch = &out.save,
                                      .fd = &out.stream,
                                      .pBitmap = &gray,
                                      .uFlags = Codecs::kSaveFlagStoredG4,
                                      .lpUserData = &ofThePage}),
            -302);
  EXPECT_TRUE(out.stream.Bytes().empty());
}

// Puts the host's pixel-memory limit back however the test ends.
class PixelLimit {
 public:
  explicit PixelLimit(std::uint64_t bytes) : saved_(pixel_memory::Limit()) { pixel_memory::SetLimit(bytes); }
  ~PixelLimit() { pixel_memory::SetLimit(saved_); }
  PixelLimit(const PixelLimit&) = delete;
  PixelLimit& operator=(const PixelLimit&) = delete;

 private:
  std::uint64_t saved_;
};

TEST(RawModule, HostMemoryLimitIsAStatus) {
  const PixelLimit limit(pixel_memory::InUse() + 64 * 1024);
  const std::vector<std::uint8_t> coded = Bits("1");
  BitmapHandle raw;
  EXPECT_EQ(LoadRaw(coded, LoadInfo(1728, 2200, 0), raw), -301);
  EXPECT_FALSE(raw.HasPixels());

  MemoryIo m(coded);
  LOADINFO info = LoadInfo(1728, 2200, 0);
  std::vector<std::uint32_t> sizes(20, 0), offsets(20, 0);
  FAXTILEINFO tiles{20, 512, 512, offsets.data(), sizes.data()};
  BitmapHandle tiled;
  EXPECT_EQ(Codecs::BridgeLoadTiledFax(
                {.pDispatch = &m.load, .fd = &m.stream, .pLoadInfo = &info, .pBitmap = &tiled, .pTileInfo = &tiles}),
            -301);
}

}  // namespace
