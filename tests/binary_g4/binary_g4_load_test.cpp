// Identify and load of format 129 through the front end, with the fax coder double recording the tile tables.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <numeric>

#include "codec/codec.h"
#include "host/codec_requests.h"
#include "tests/binary_g4/binary_g4_bytes.h"
#include "tests/doubles/fax_double_control.h"
#include "tests/doubles/module_dir.h"
#include "tests/support/counting_redirects.h"

namespace {
using namespace Orbimatix::Kernel;
using namespace Orbimatix::Kernel::Codecs;
using binary_g4_test::Bytes;
using binary_g4_test::Entry;
using binary_g4_test::FileOf;
using binary_g4_test::StoredHeader;
using cals_test::FaxDoubleControl;

// Runs whole files through the codec's front end, identify over a stream and load by file name.
// The fixture's Load stores the file in memory, resets the control block and passes it along with
// the request; the fax coder double then records there the load info and tile tables it was
// handed, and answers with the chosen result. The tests compare those records with tables worked
// out by hand, and count closes to see that the input stream is released on success, refusal and
// exception alike.
FILEINFO Identify(const Bytes& bytes, Status& result) {
  auto io = KernelCodecsRedirects::ForStreams();
  MemoryStream stream(bytes);
  FILEINFO info;
  INFODISPATCH d = InfoRequest(stream, io, info);
  result = Codec().fltInfo(&d);
  return info;
}

TEST(BinaryG4Identify, ReportsTheHeader) {
  Bytes file = binary_g4_test::kHeader1728x2200At300;  // the header alone: identify reads no directory
  Status result = 0;
  FILEINFO info = Identify(file, result);
  ASSERT_EQ(result, 1);
  EXPECT_EQ(info.Format, 129);
  EXPECT_EQ(info.Compression, "CCITT G4");
  EXPECT_EQ(info.Width, 1728);
  EXPECT_EQ(info.Height, 2200);
  EXPECT_EQ(info.XResolution, 300);
  EXPECT_EQ(info.YResolution, 300);
  EXPECT_EQ(info.ViewPerspective, 1);
  EXPECT_EQ(info.BitsPerPixel, 1);
  // A row of 1728 one-bit pixels takes 216 bytes.
  EXPECT_EQ(info.SizeMem, 216 * 2200);

  file[30] = 0x69;  // any other orientation marker
  info = Identify(file, result);
  ASSERT_EQ(result, 1);
  EXPECT_EQ(info.ViewPerspective, 6);
}

// Declaration order matters here: members are destroyed in reverse, so the codec goes first and
// the module directory, declared first, outlasts it.
class BinaryG4Load : public ::testing::Test {
 protected:
  void SetUp() override {
    modules.Place("fax-double");
    bitmap.BitsPerPixel = 1;
  }
  Status Load(const Bytes& file) {
    io.Files().Put("in.g4", file);
    // A fresh control per load clears the calls and tables of the load before, which lets one test
    // loop over many files. It also wipes anything a test set on control itself, so the result to
    // return is kept in coderResult and copied in afterwards.
    control = FaxDoubleControl{};
    control.result = coderResult;
    LOADDISPATCH d = LoadRequest("in.g4", io.Table(), bitmap, &fileInfo, &control);
    return codec.fltLoad(&d);
  }
  // Comparing the whole list also fails when the coder is called twice or through another entry
  // point.
  bool CoderCalled() const { return control.calls == std::vector<std::string>{"K_LoadTiledFax"}; }

  cals_test::ScopedModuleDirectory modules;
  cals_test::CountingRedirects io;
  BitmapHandle bitmap;
  FILEINFO fileInfo;
  FaxDoubleControl control;
  std::int32_t coderResult = 1;
  Codec codec;
};

TEST_F(BinaryG4Load, HandsTheCoderTheImageFromTheHeader) {
  StoredHeader header;
  header.width = 1728;
  header.height = 2200;
  header.resolution = 300;
  header.auxTileCount = 6;
  std::vector<Entry> entries;
  // 1728 x 2200 needs 4 x 5 = 20 tiles. No auxiliary entries are written, so the file ends at byte
  // 208, before the data offset 232; the load still hands that offset on.
  for (std::uint8_t i = 0; i < 20; ++i) entries.push_back({i, 0, 0});
  ASSERT_EQ(Load(FileOf(header, entries)), 1);
  ASSERT_TRUE(CoderCalled());
  EXPECT_EQ(control.loadInfo.Format, 70);
  EXPECT_EQ(control.loadInfo.Width, 1728);
  EXPECT_EQ(control.loadInfo.Height, 2200);
  EXPECT_EQ(control.loadInfo.XResolution, 300);
  EXPECT_EQ(control.loadInfo.YResolution, 300);
  EXPECT_EQ(control.loadInfo.BitsPerPixel, 1);
  EXPECT_EQ(control.loadInfo.Offset, 232u);
  EXPECT_EQ(control.loadInfo.Flags, 0x01u);
  EXPECT_EQ(control.uTiles, 20u);
  EXPECT_EQ(control.uWidth, 512u);
  EXPECT_EQ(control.uHeight, 512u);
  EXPECT_TRUE(control.negCompressionGiven);
  EXPECT_EQ(control.negCompression.size(), 20u);
  EXPECT_EQ(io.closes, 1);
  EXPECT_EQ(io.StillOpen(), 0u);
}

// With no auxiliary tiles the stored 5000 is ignored and the data starts at 128 + 4 x 4 = 144. The
// marker shows only in the flags, 0x01 for 0x4568 and 0x20 for the other value tried.
TEST_F(BinaryG4Load, OrientationAndDataOffset) {
  const struct {
    const char* what;
    std::uint32_t marker;
    std::uint8_t auxTileCount;
    std::uint32_t dataOffset;
    std::uint32_t expectedOffset, expectedFlags;
  } cases[] = {
      {"stored offset", 0x4568, 4, 5000, 5000, 0x01},
      {"no auxiliary table: data follows the directory", 0x4568, 0, 5000, 128 + 4 * 4, 0x01},
      {"other orientation marker", 0x1234, 4, 160, 160, 0x20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StoredHeader header;
    header.orientationMarker = c.marker;
    header.auxTileCount = c.auxTileCount;
    header.dataOffset = c.dataOffset;
    ASSERT_EQ(Load(FileOf(header, {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}})), 1);
    EXPECT_EQ(control.loadInfo.Offset, c.expectedOffset);
    EXPECT_EQ(control.loadInfo.Flags, c.expectedFlags);
  }
}

// How directory entries land in their slots. Offsets count from the start of
// the coded data and follow directory order whatever slot an entry goes to.
TEST_F(BinaryG4Load, DirectoryPlacement) {
  StoredHeader fourTiles;  // 1024 x 1024
  // In the first case the running offsets are 0, 10, 30 and 60 in directory order, and the entries
  // name slots 2, 0, 3 and 1, so slot 0 gets 10 and slot 1 gets 60. An entry that is later
  // replaced still takes up its bytes: with slot 1 named twice, the second starts at 5 + 6 = 11.
  // Two sizes of 65535 add up to 0x1FFFE, so offsets need more than 16 bits.
  const struct {
    const char* what;
    std::vector<Entry> entries;
    std::vector<std::uint32_t> offsets, sizes;
    std::vector<std::uint8_t> negative;
  } cases[] = {
      {"numbered out of order",
       {{2, 0, 10}, {0, 0, 20}, {3, 0, 30}, {1, 0, 40}},
       {10, 60, 0, 30},
       {20, 40, 10, 30},
       {0, 0, 0, 0}},
      {"all zero: positional",
       {{0, 0, 10}, {0, 0, 20}, {0, 0, 30}, {0, 0, 40}},
       {0, 10, 30, 60},
       {10, 20, 30, 40},
       {0, 0, 0, 0}},
      {"a zero after the first number is no longer positional; slot 3 stays blank",
       {{0, 0, 10}, {2, 0, 20}, {0, 0, 30}, {1, 0, 40}},
       {30, 60, 10, 0},
       {30, 40, 20, 0},
       {0, 0, 0, 0}},
      {"the same slot twice, no slot 256 further on: the later replaces; slot 2 stays blank",
       {{0, 0, 5}, {1, 0, 6}, {1, 0, 7}, {3, 0, 8}},
       {0, 11, 0, 18},
       {5, 7, 0, 8},
       {0, 0, 0, 0}},
      {"only the byte 0x80 marks a negative tile",
       {{0, 0x80, 1}, {1, 0x81, 1}, {2, 0x01, 1}, {3, 0xC0, 1}},
       {0, 1, 2, 3},
       {1, 1, 1, 1},
       {1, 0, 0, 0}},
      {"sizes up to 65535",
       {{0, 0, 0xFFFF}, {1, 0, 0xFFFF}, {2, 0, 0}, {3, 0, 1}},
       {0, 0xFFFF, 0x1FFFE, 0x1FFFE},
       {0xFFFF, 0xFFFF, 0, 1},
       {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Load(FileOf(fourTiles, c.entries)), 1);
    ASSERT_TRUE(CoderCalled());
    EXPECT_EQ(control.offsets, c.offsets);
    EXPECT_EQ(control.sizes, c.sizes);
    EXPECT_EQ(control.negCompression, c.negative);
  }
}

// A directory numbered k mod 256 over 300 tiles: the second naming of slots
// 0 to 43 goes to 256 to 299, so every entry ends up in its own slot.
TEST_F(BinaryG4Load, NumbersWrappingAfter255StepTo256FurtherOn) {
  StoredHeader header;
  header.width = 20 * 512;
  header.height = 15 * 512;
  ASSERT_EQ(header.Tiles(), 300u);
  std::vector<Entry> entries;
  std::vector<std::uint32_t> sizes;
  for (std::uint32_t k = 0; k < 300; ++k) {
    // Sizes of k + 1 are all different, so an entry in the wrong slot shows up. Entry 256 carries
    // number 0, finds slot 0 taken and goes to 256; entry 299 carries 43 and goes to 299.
    entries.push_back({static_cast<std::uint8_t>(k % 256), 0, static_cast<std::uint16_t>(k + 1)});
    sizes.push_back(k + 1);
  }
  ASSERT_EQ(Load(FileOf(header, entries)), 1);
  std::vector<std::uint32_t> offsets(300);
  std::exclusive_scan(sizes.begin(), sizes.end(), offsets.begin(), 0u);
  EXPECT_EQ(control.sizes, sizes);
  EXPECT_EQ(control.offsets, offsets);
}

TEST_F(BinaryG4Load, BrokenDirectoryIsReadFailedWithoutTheCoder) {
  StoredHeader fourTiles;
  Bytes cutShort = FileOf(fourTiles, {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}});
  // Drops the high size byte of the last entry, leaving the file one byte short of a full
  // directory.
  cutShort.pop_back();
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"index 4 of 4 tiles", FileOf(fourTiles, {{0, 0, 1}, {1, 0, 1}, {4, 0, 1}, {3, 0, 1}})},
      {"index 255", FileOf(fourTiles, {{255, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}})},
      {"directory cut short", cutShort},
      {"no directory at all", FileOf(fourTiles, {})},
      {"header only", fourTiles.Build()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The close counter runs on across loads, so each case is measured against its value just
    // before.
    const int closes = io.closes;
    EXPECT_EQ(Load(c.file), -7);
    EXPECT_TRUE(control.calls.empty());
    EXPECT_EQ(io.closes, closes + 1);
  }
}

// Success, zero and negative codes from the coder alike must come back as they are, without being
// mapped to a status of the codec's own.
TEST_F(BinaryG4Load, CoderResultPassesUnchanged) {
  const Bytes file = FileOf(StoredHeader{}, {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}});
  for (std::int32_t result : {2, 0, -401, -406}) {
    SCOPED_TRACE(result);
    coderResult = result;
    EXPECT_EQ(Load(file), result);
  }
}

TEST_F(BinaryG4Load, CoderErrorReachesTheHostWithTheStreamClosed) {
  io.Files().Put("in.g4", FileOf(StoredHeader{}, {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}}));
  // Set directly on control, with the request built here, because the fixture's Load would reset
  // the message before the coder saw it.
  control.throwMessage = "coder failed";
  LOADDISPATCH d = LoadRequest("in.g4", io.Table(), bitmap, &fileInfo, &control);
  EXPECT_THROW(codec.fltLoad(&d), std::runtime_error);
  EXPECT_EQ(io.StillOpen(), 0u);
}

// Stands outside the fixture, whose SetUp would place the double; here the module directory is
// left empty and the load ends in -357.
TEST(BinaryG4LoadWithoutCoder, IsFaxCoderMissing) {
  cals_test::ScopedModuleDirectory empty;
  cals_test::CountingRedirects io;
  io.Files().Put("in.g4", FileOf(StoredHeader{}, {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}}));
  BitmapHandle bitmap;
  LOADDISPATCH d = LoadRequest("in.g4", io.Table(), bitmap);
  EXPECT_EQ(Codec().fltLoad(&d), -357);
}

}  // namespace
