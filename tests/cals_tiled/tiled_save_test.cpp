// SaveTiledCals through fltSave with the coder double: the worked example byte for byte, limits, failures, the bitmap.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <stdexcept>

#include "cals/cals_header_writer.h"
#include "tests/cals_tiled/hex.h"
#include "tests/cals_tiled/tiled_fixture.h"

namespace {
using namespace Orbimatix::Kernel;
using namespace cals_test;

// Layout bytes 0-360 of the worked example, filled in: W 00 00 04 b0,
// H 00 00 02 bc, pel spacing 04, P 00 00 03 3b, Q 00 00 00 4a, G 00 00 00 37,
// K 00 00 00 12. Offsets 119-236 are zero and left out here.
const Bytes kExampleHead = Hex(R"(
  a0 81 ea 81 01 31 a2 67 81 01 00 a2 25 a8 13 30
  11 30 0c 80 04 00 00 04 b0 80 04 00 00 02 bc 02
  01 00 80 01 00 81 01 03 a5 08 a0 06 02 01 04 02
  01 01 84 06 2b 0e 0b 00 01 01 a5 06 06 04 58 02
  07 02 86 01 01 a8 16 43 08 49 53 4f 20 38 36 31
  33 44 0a 31 39 38 39 2d 30 37 2d 30 34 aa 10 a0
  0e 80 04 58 02 07 02 aa 06 86 04 58 03 07 05 a3
  7c a7 7a a5 78 43 76)");
// Layout bytes 237-360. The first row is indented to column 13 because 237 = 14 * 16 + 13, so the
// next rows start at offsets 240, 256 and so on: the width 00 00 04 b0 in the fourth row sits at
// 273.
const Bytes kExampleTail = Hex(R"(
                                          a2 0d 02
  01 00 31 08 41 01 31 a0 03 12 01 30 a2 27 02 01
  02 31 22 41 03 31 20 30 a1 03 12 01 30 a4 0c 80
  04 00 00 04 b0 81 04 00 00 02 bc a6 08 a1 06 80
  01 00 81 01 03 a3 84 00 00 03 3b 31 84 00 00 00
  4a 40 05 31 20 30 20 30 86 04 58 03 07 05 a2 84
  00 00 00 37 82 01 01 80 04 00 00 04 b0 81 04 00
  00 02 bc 84 02 02 00 85 02 02 00 a8 06 80 01 00
  80 01 00 a9 84 00 00 00 12)");

using TiledSave = TiledFixture;

// The file is 2048 header bytes, 361 layout bytes, 18 bytes of tile types, a 6-byte container
// header and six tiles, each behind its own 6-byte header. The offsets are absolute, so a length
// change in an early part shifts the later ones.
TEST_F(TiledSave, WorkedExampleByteForByte) {
  bitmap.ViewPerspective = 1;
  ASSERT_EQ(Save("out.cal"), 1);
  const Bytes file = io.Files().Get("out.cal");
  ASSERT_EQ(file.size(), kExampleFileSize);

  EXPECT_EQ(std::string(file.begin() + 768, file.begin() + 776), "rtype: 2");
  // 119 + 118 + 124 = 361; a byte dropped from a hex table is caught here instead of as a puzzling
  // slice mismatch.
  ASSERT_EQ(kExampleHead.size() + 118 + kExampleTail.size(), 361u);
  EXPECT_EQ(Slice(file, 2048, kExampleHead.size()), kExampleHead);
  EXPECT_EQ(Slice(file, 2048 + 119, 118), Bytes(118, 0));
  EXPECT_EQ(Slice(file, 2048 + 237, kExampleTail.size()), kExampleTail);

  // The content portion's length at P1 - 4 = 2343, the tile-type list at
  // 2409-2426, the container header at 2427.
  EXPECT_EQ(Slice(file, 2343, 4), Hex("00 00 03 3b"));
  EXPECT_EQ(Slice(file, 2409, 18), Hex("020102 020102 020102 020102 020102 020102"));
  // A BER sequence with a four-byte length: 0x2e5 = 741 is 705 bytes of tile data plus six 6-byte
  // headers.
  EXPECT_EQ(Slice(file, 2427, 6), Hex("30 84 00 00 02 e5"));

  // Each header follows the previous one by 6 bytes plus that tile's size: the first tile has 100
  // bytes, so the second header is at 2433 + 106 = 2539.
  const std::size_t headers[] = {2433, 2539, 2652, 2772, 2899, 3033};
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Slice(file, headers[i], 6), Cat({Hex("04 84"), Be32(kExampleTileSizes[i])}));
    EXPECT_EQ(Slice(file, headers[i] + 6, kExampleTileSizes[i]), Bytes(kExampleTileSizes[i], control.fill));
  }
}

// The coder is asked for 6 dummy bytes per tile, and those gaps later receive the 04 84 headers.
// The bitmap goes in with ViewPerspective 1 and must have its own 6 back afterwards.
TEST_F(TiledSave, CoderCallGetsTheTileDirectoryAndAnUprightBitmap) {
  bitmap.ViewPerspective = 6;
  ASSERT_EQ(Save("out.cal"), 1);
  ASSERT_EQ(control.calls, std::vector<std::string>{"K_SaveTiledFax"});
  EXPECT_EQ(control.streamPositionAtCall, 2433) << "P2, right after the container placeholder";
  EXPECT_EQ(control.uTiles, 6u);
  EXPECT_EQ(control.uWidth, 512u);
  EXPECT_EQ(control.uHeight, 512u);
  EXPECT_EQ(control.uDummyBytes, 6u);
  EXPECT_EQ(control.nFormat, 130);
  EXPECT_EQ(control.nBitsPerPixel, 1);
  EXPECT_EQ(control.uFlags, 0x21u);
  EXPECT_EQ(control.uEngFlags, 0u);
  EXPECT_FALSE(control.negCompressionGiven);
  EXPECT_EQ(control.viewPerspectiveDuringCall, 1);
  EXPECT_EQ(bitmap.ViewPerspective, 6);
  const Bytes file = io.Files().Get("out.cal");
  EXPECT_EQ(std::string(file.begin() + 896, file.begin() + 912), "rorient: 270,270")
      << "the orientation is the header's";
}

// Fields that depend on the size and the resolution.
struct LayoutCase {
  std::int32_t width, height, xResolution;
  // Width and height are each rounded up to whole 512-pixel tiles: 1024 x 1025 gives 2 * 3 = 6.
  std::uint32_t tiles;
  // Falls in steps as the resolution rises: 220 still gives 6 and 221 gives 5, 900 gives 2 and 901
  // gives 1. A resolution of 0 gives 6.
  std::uint8_t pelSpacing;
};

TEST_F(TiledSave, FilledFieldsFollowSizeAndResolution) {
  const LayoutCase cases[] = {
      {512, 512, 300, 1, 4}, {513, 1, 300, 2, 4},   {1200, 700, 220, 6, 6}, {1200, 700, 221, 6, 5},
      {100, 100, 900, 1, 2}, {100, 100, 901, 1, 1}, {100, 100, 0, 1, 6},    {1024, 1025, 1200, 6, 1},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.xResolution);
    bitmap.Width = c.width;
    bitmap.Height = c.height;
    bitmap.XResolution = c.xResolution;
    control.tileSizes.assign(c.tiles, 10);
    ASSERT_EQ(Save("out.cal"), 1);
    const Bytes oda = Slice(io.Files().Get("out.cal"), kOdaStart, 361 + 3 * c.tiles + 6 + 16 * c.tiles);
    // Width and height are each stored three times as big-endian 32-bit numbers, and the copies
    // have to agree.
    for (std::size_t at : {21, 273, 329}) EXPECT_EQ(Slice(oda, at, 4), Be32(static_cast<std::uint32_t>(c.width)));
    for (std::size_t at : {27, 279, 335}) EXPECT_EQ(Slice(oda, at, 4), Be32(static_cast<std::uint32_t>(c.height)));
    EXPECT_EQ(oda[46], c.pelSpacing);
    const std::uint32_t list = 3 * c.tiles, data = 16 * c.tiles;
    // Each length counts from the byte behind its own field. P covers layout bytes 299-360 (62),
    // the 6-byte container header, the list and the tiles, hence 68 + list + data. Q covers
    // 305-360 (56) and the list, G 324-360 (37) and the list, K the list alone.
    EXPECT_EQ(Slice(oda, 295, 4), Be32(68 + list + data)) << "P";
    EXPECT_EQ(Slice(oda, 301, 4), Be32(56 + list)) << "Q";
    EXPECT_EQ(Slice(oda, 320, 4), Be32(37 + list)) << "G";
    EXPECT_EQ(Slice(oda, 357, 4), Be32(list)) << "K";
    EXPECT_EQ(Slice(oda, 361 + list, 6), Cat({Hex("30 84"), Be32(data)})) << "container";
  }
}

// The last save uses a smaller page, so bytes left in a shared layout by the earlier, larger saves
// would show up in its dimensions or its list length.
TEST_F(TiledSave, RepeatedSavesDoNotShareFilledBytes) {
  ASSERT_EQ(Save("a.cal"), 1);
  ASSERT_EQ(Save("b.cal"), 1);
  EXPECT_EQ(io.Files().Get("a.cal"), io.Files().Get("b.cal"));

  bitmap.Width = 100;
  bitmap.Height = 100;
  control.tileSizes = {200};
  ASSERT_EQ(Save("small.cal"), 1);
  const Bytes small = io.Files().Get("small.cal");
  ASSERT_EQ(small.size(), 2048u + 361 + 3 + 6 + 6 + 200);
  for (std::size_t at : {21, 27, 273, 279, 329, 335}) EXPECT_EQ(Slice(small, kOdaStart + at, 4), Be32(100));
  EXPECT_EQ(Slice(small, kOdaStart + 357, 4), Be32(3));
}

// Zero bytes after the last tile, outside the content portion, until the
// file holds the readers' 256-byte window.
TEST_F(TiledSave, ShortFilesArePaddedForTheReaders) {
  bitmap.Width = 512;
  bitmap.Height = 512;
  control.tileSizes = {20};
  ASSERT_EQ(Save("one.cal"), 1);
  const Bytes file = io.Files().Get("one.cal");
  // Without padding the file would end at 2048 + 396 = 2444; it is filled to 2597, which adds 153
  // zeros.
  ASSERT_EQ(file.size(), 2048u + 293 + 256);
  EXPECT_EQ(Slice(file, 2048 + 364, 6), Hex("30 84 00 00 00 1a")) << "the container holds the tile only";
  EXPECT_EQ(Slice(file, 2048 + 295, 4), Be32(71 + 26)) << "P = D + T, D = 71";
  EXPECT_EQ(Slice(file, 2048 + 396, file.size() - 2048 - 396), Bytes(file.size() - 2048 - 396, 0));

  bitmap.Width = 512;
  bitmap.Height = 512;
  control.tileSizes = {20};
  // A single tile makes the double write one gap and one tile, calls 21 and 22, so call 23 is the
  // first write after the coder returns.
  io.configure = [](MemoryStream& s) { s.FailWritesFrom(23); };  // after the coder's two writes
  EXPECT_EQ(Save("short.cal"), -5);
}

TEST_F(TiledSave, CoderFailureOrAbsence) {
  bitmap.ViewPerspective = 5;
  control.result = -401;
  EXPECT_EQ(Save("fail.cal"), -401);
  EXPECT_EQ(bitmap.ViewPerspective, 5);

  control.result = 2;
  EXPECT_EQ(Save("two.cal"), 1) << "a coder result above 1 is success";
  EXPECT_EQ(io.Files().Get("two.cal").size(), kExampleFileSize);

  ScopedModuleDirectory empty;  // no coder to be found
  EXPECT_EQ(Save("none.cal"), -357);
  EXPECT_EQ(io.Files().Get("none.cal").size(), 2048u + 361 + 18 + 6) << "header, prefix, list and placeholder";
  EXPECT_EQ(bitmap.ViewPerspective, 5);
  EXPECT_EQ(io.StillOpen(), 0u);
}

// The exception crosses fltSave unchanged, yet the view perspective must be put back and the
// stream closed on the way out.
TEST_F(TiledSave, CoderErrorPassesWithBitmapRestored) {
  bitmap.ViewPerspective = 7;
  control.throwMessage = "coder broke";
  EXPECT_THROW(Save("out.cal"), std::runtime_error);
  EXPECT_EQ(bitmap.ViewPerspective, 7);
  EXPECT_EQ(io.StillOpen(), 0u);
  EXPECT_EQ(io.badCloses, 0);
}

TEST_F(TiledSave, BitmapsTheFormatCannotHoldAreRefusedBeforeWriting) {
  // The last pair is positive in both directions but needs 391 * 391 tiles and 40 billion pixels,
  // more than a 32-bit count can hold.
  const std::pair<std::int32_t, std::int32_t> sizes[] = {{0, 700}, {1200, 0}, {-1, 700}, {1200, -5}, {200000, 200000}};
  for (auto [w, h] : sizes) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    bitmap.Width = w;
    bitmap.Height = h;
    control.calls.clear();
    EXPECT_EQ(Save("out.cal"), status::kImageTooLargeForFormat);
    EXPECT_TRUE(io.Files().Get("out.cal").empty());
    EXPECT_TRUE(control.calls.empty());
  }
}

// Unlike the size, a bad view perspective surfaces only at the eighth record, the orientation, so
// 7 * 128 = 896 bytes are already in the file.
TEST_F(TiledSave, ViewPerspectiveOutOfRange) {
  bitmap.ViewPerspective = 9;
  EXPECT_EQ(Save("out.cal"), status::kBadParameter);
  EXPECT_EQ(io.Files().Get("out.cal").size(), 896u) << "the first seven header records";
  EXPECT_TRUE(control.calls.empty());
  EXPECT_EQ(bitmap.ViewPerspective, 9);
}

// Write calls in order: 1-16 header records, 17 layout 0-298, 18 layout
// 299-360, 19 tile-type list, 20 placeholder, 21-32 the double's gaps and
// tiles, 33-38 tile headers, 39 content length, 40 container header.
TEST_F(TiledSave, ShortWriteAtEachStep) {
  struct Case {
    // Number of the first write call that fails, counted from 1 as in the list above.
    std::uint64_t failFrom;
    Status expected;
    // Bytes in the file afterwards: 15 * 128 = 1920 for call 16, 2048 + 299 = 2347 for call 18.
    // From call 33 on it stays 3174, because those writes fill gaps and placeholders inside the
    // file.
    std::size_t sizeLeft;
  };
  const Case cases[] = {
      {1, -5, 0},     {16, -5, 1920},  {17, -5, 2048},   {18, -5, 2347},   {19, -5, 2409},
      {20, -5, 2427}, {33, -5, 3174},  {38, -5, 3174},   {39, -5, 3174},   {40, -5, 3174},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failFrom);
    io.configure = [&](MemoryStream& s) { s.FailWritesFrom(c.failFrom); };
    bitmap.ViewPerspective = 2;
    EXPECT_EQ(Save("out.cal"), c.expected);
    EXPECT_EQ(bitmap.ViewPerspective, 2);
    EXPECT_EQ(io.Files().Get("out.cal").size(), c.sizeLeft);
  }
  // A failed back-patch leaves the later fields at their placeholder values.
  io.configure = [](MemoryStream& s) { s.FailWritesFrom(39); };
  ASSERT_EQ(Save("out.cal"), -5);
  const Bytes file = io.Files().Get("out.cal");
  EXPECT_EQ(Slice(file, 2433, 6), Hex("04 84 00 00 00 64")) << "tile headers are in";
  EXPECT_EQ(Slice(file, 2343, 4), Hex("00 00 00 00"));
  EXPECT_EQ(Slice(file, 2427, 6), Hex("30 84 00 00 00 00"));

  // Header records are written 128 bytes at a time, so the very first one already comes up 64
  // bytes short.
  io.configure = [](MemoryStream& s) { s.SetMaxWritePerCall(64); };
  EXPECT_EQ(Save("out.cal"), -5) << "a partial write is a short write";
}

}  // namespace
