// LoadTiledCals and ReadOdaLayout on written and built files: both forms, the fourth descriptor, variant B, results.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <stdexcept>

#include "cals/cals_header_reader.h"
#include "cals_tiled/oda_reader.h"
#include "host/orientation.h"
#include "tests/cals_tiled/oda_builders.h"

namespace {
using namespace Orbimatix::Kernel;
using namespace Orbimatix::Kernel::Codecs;
using namespace cals_test;

// Loads Type 2 files through the codec and checks what the fax coder double receives: tile count
// and size, offsets, data sizes and LOADINFO fields. The files are saves of a bitmap, some with
// pieces inserted or replaced, or are built whole for variant B. LoadBytes stores the file, clears
// the recorded calls and loads it, so control.calls belongs to the latest load. Identify runs
// fltInfo on such bytes, and two tests call ReadCalsHeader or LoadTiledCals directly to watch the
// stream.
const std::vector<std::uint32_t> kExampleOffsets = {6, 112, 225, 345, 472, 606};

using TiledLoad = TiledFixture;

TEST_F(TiledLoad, HeaderFormGivesTheTileDirectory) {
  bitmap.ViewPerspective = 3;
  const Bytes file = ExampleFile();
  FILEINFO info;
  ASSERT_EQ(Identify(file, info), 1);
  EXPECT_EQ(info.Format, 130);
  EXPECT_EQ(info.Compression, "CCITT G4,Tiled");
  EXPECT_EQ(info.ViewPerspective, 3);
  EXPECT_EQ(info.XResolution, 300);

  bitmap.BitsPerPixel = 1;
  ASSERT_EQ(LoadBytes(file), 1);
  ASSERT_EQ(control.calls, std::vector<std::string>{"K_LoadTiledFax"});
  EXPECT_EQ(control.loadInfo.Format, 70);
  // 2048 bytes of text header plus 385, where the first tile's 04 tag stands in the ODA stream.
  EXPECT_EQ(control.loadInfo.Offset, 2433u);
  EXPECT_EQ(control.loadInfo.Width, 1200);
  EXPECT_EQ(control.loadInfo.Height, 700);
  EXPECT_EQ(control.loadInfo.XResolution, 300);
  EXPECT_EQ(control.loadInfo.Flags, orientation::k180_270);
  // 1200 x 700 in tiles of 512 x 512 takes 3 columns and 2 rows, partial tiles included.
  EXPECT_EQ(control.uTiles, 6u);
  EXPECT_EQ(control.uWidth, 512u);
  EXPECT_EQ(control.uHeight, 512u);
  // Offsets point at tile data and count from loadInfo.Offset. Each written tile has a 6-byte
  // header, so the first is 6, the second 6 + 100 + 6 = 112 and the third 112 + 107 + 6 = 225.
  EXPECT_EQ(control.offsets, kExampleOffsets);
  EXPECT_EQ(control.sizes, kExampleTileSizes);
  EXPECT_FALSE(control.negCompressionGiven);
  EXPECT_EQ(control.nBitsPerPixel, 1);
  EXPECT_EQ(io.StillOpen(), 0u);
}

TEST_F(TiledLoad, BareFormIdentifiesAndLoads) {
  const Bytes bare = ExampleBareFile();
  FILEINFO info;
  ASSERT_EQ(Identify(bare, info), 1);
  EXPECT_EQ(info.Format, 130);
  EXPECT_EQ(info.ViewPerspective, 8) << "Flags 0x20 without a fourth descriptor";
  EXPECT_EQ(info.Width, 1200);
  EXPECT_EQ(info.Height, 700);
  // The save had 300 dpi, but that went with the text header, so the reader's default appears;
  // width and height come from the ODA stream itself.
  EXPECT_EQ(info.XResolution, 200);
  EXPECT_EQ(info.YResolution, 200);

  // The header reader stops at the tile-type list for the loader.
  auto redirects = KernelCodecsRedirects::ForStreams();
  MemoryStream stream(bare);
  LOADINFO li;
  std::int32_t rasterType = -1;
  ASSERT_EQ(ReadCalsHeader(redirects, &stream, li, &rasterType), 1);
  EXPECT_EQ(rasterType, 1);
  EXPECT_EQ(li.Flags, orientation::k090_270);
  // The anchor takes 349 to 354, so 355 is the tag of the list, where the loader goes on.
  EXPECT_EQ(stream.Position(), 355);

  ASSERT_EQ(LoadBytes(bare), 1);
  EXPECT_EQ(control.loadInfo.Offset, 385u);
  EXPECT_EQ(control.loadInfo.Format, 70);
  EXPECT_EQ(control.offsets, kExampleOffsets);
  EXPECT_EQ(control.sizes, kExampleTileSizes);
  EXPECT_EQ(control.uTiles, 6u);
}

TEST_F(TiledLoad, FourthDescriptorStatesOrientationAndResolution) {
  struct Case {
    std::uint8_t pelPath, lineProgression, pelSpacing;
    bool presentation;
    std::uint32_t flags;
    std::int32_t resolution;
  };
  // A spacing of n gives 1200 / n dpi: 6 gives 200, 5 gives 240. The last case has its values
  // under A7, which is passed over, so the defaults 0x20 and 200 remain.
  const Case cases[] = {
      {0, 3, 6, true, 0x1, 200},   {1, 3, 4, true, 0x20, 300},  {2, 1, 3, true, 0x200, 400},
      {3, 3, 1, true, 0x10, 1200}, {0, 1, 2, true, 0x0, 600},   {1, 1, 5, true, 0x100, 240},
      {0, 3, 1, false, 0x20, 200},
  };
  const Bytes bare = ExampleBareFile();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.pelPath) << "," << int(c.lineProgression) << "," << int(c.pelSpacing)
                                    << (c.presentation ? "" : " without A6"));
    const Bytes extra = Cat({FillerDescriptor(), OrientedDescriptor(c.pelPath, c.lineProgression, c.pelSpacing,
                                                                     c.presentation)});
    const Bytes file = InsertAt(bare, kContentPortionAt, extra);
    FILEINFO info;
    ASSERT_EQ(Identify(file, info), 1);
    EXPECT_EQ(info.XResolution, c.resolution);
    ASSERT_EQ(LoadBytes(file), 1);
    EXPECT_EQ(control.loadInfo.Flags, c.flags);
    EXPECT_EQ(control.loadInfo.XResolution, c.resolution);
    // The insert is 8 + 26 = 34 bytes, so the first tile moves to 419, while the offsets stay the
    // same because they count from there.
    EXPECT_EQ(control.loadInfo.Offset, 385u + extra.size());
    EXPECT_EQ(control.offsets, kExampleOffsets);
  }
}

TEST_F(TiledLoad, AtMostFiveDescriptors) {
  // With the writer's two descriptors these make five, the most that load; three fillers of 8
  // bytes give the + 24 below.
  const Bytes three = Cat({FillerDescriptor(), FillerDescriptor(), FillerDescriptor()});
  const Bytes bare = InsertAt(ExampleBareFile(), kContentPortionAt, three);
  EXPECT_EQ(LoadBytes(bare), 1) << "five in the bare form";
  EXPECT_EQ(control.loadInfo.Offset, 385u + 24);

  const Bytes header = ExampleFile();
  EXPECT_EQ(LoadBytes(InsertAt(header, kOdaStart + kContentPortionAt, three)), 1) << "five in the header form";
  EXPECT_EQ(control.loadInfo.Offset, 2433u + 24);
  const Bytes four = Cat({three, FillerDescriptor()});
  EXPECT_EQ(LoadBytes(InsertAt(header, kOdaStart + kContentPortionAt, four)), -9) << "six in the header form";
  EXPECT_TRUE(control.calls.empty());
}

TEST_F(TiledLoad, VariantBLoadsBehindAShortProfile) {
  // Tiles in each length form: short, 81, 82, 84.
  const Bytes tiles = Cat({Tile(0x64, 100), Tile(0x6b, 107), Tile(0x81, 114), Tile(0x82, 121), Tile(0x84, 128),
                           Tile(0x81, 135)});
  // Header lengths differ by form: 2 + 100 + 2 = 104 for a short one, 104 + 107 + 3 = 214 for 81,
  // 214 + 114 + 4 = 332 for 82 and 332 + 121 + 6 = 459 for 84.
  const std::vector<std::uint32_t> offsets = {2, 104, 214, 332, 459, 590};
  for (std::uint8_t content : {0x81, 0x82, 0x84}) {
    // The tiles take 725 bytes, 0x2d5, which form 81 cuts to 0xd5. Those files still load, so the
    // tiles are not held against these two lengths.
    for (std::uint8_t container : {0x81, 0x82, 0x84}) {
      SCOPED_TRACE(testing::Message() << std::hex << int(content) << " " << int(container));
      const VariantBFile f = VariantB(content, container, tiles);
      ASSERT_EQ(LoadBytes(f.bytes), 1);
      EXPECT_EQ(control.loadInfo.Offset, f.firstTileAt);
      EXPECT_EQ(control.offsets, offsets);
      EXPECT_EQ(control.sizes, kExampleTileSizes);
    }
  }
  EXPECT_EQ(LoadBytes(VariantB(0x84, 0x80, tiles).bytes), -9) << "indefinite container";
  EXPECT_EQ(LoadBytes(VariantB(0x84, 0x30, tiles).bytes), -9) << "short-form container";
  EXPECT_EQ(LoadBytes(VariantB(0x02, 0x84, tiles).bytes), -9) << "short-form content portion";
  Bytes noSet = VariantB(0x84, 0x84, tiles).bytes;
  // After the text header come 5 bytes of profile and 8 of descriptor, then A3 with five length
  // bytes; the next byte is the SET tag 31.
  noSet[2048 + 13 + 6] = 0x32;
  EXPECT_EQ(LoadBytes(noSet), -9) << "no SET first in the content portion";
}

// The readers need 256 bytes from the content portion's tag: a one-tile
// file whose data is shorter than 173 bytes lacks them unless the writer's
// zero bytes after the tile are there.
TEST_F(TiledLoad, OneSmallTileNeedsAFullWindow) {
  bitmap.Width = 100;
  bitmap.Height = 100;
  for (std::uint32_t size : {10u, 172u, 173u}) {
    SCOPED_TRACE(size);
    control.tileSizes = {size};
    ASSERT_EQ(Save("small.cal"), 1);
    const Bytes file = io.Files().Get("small.cal");
    EXPECT_EQ(file.size(), 2048u + 293 + 256) << "written up to the window's end";
    EXPECT_EQ(LoadBytes(file), 1);
    EXPECT_EQ(control.sizes, std::vector<std::uint32_t>{size});

    // With one list entry instead of six, the tile data starts at 391 - 5 * 3 = 376. 376 + 173 =
    // 549 is the window's end, 293 + 256.
    const Bytes tilesOnly = Slice(file, 0, 2048 + 376 + size);
    FILEINFO info;
    EXPECT_EQ(Identify(tilesOnly, info), 1) << "identify reads the text header only";
    const Status expected = size < 173 ? -7 : 1;
    EXPECT_EQ(LoadBytes(tilesOnly), expected);
    // Without the text header, identify has to read the ODA layout too, so it fails just as the
    // load does.
    EXPECT_EQ(Identify(Bytes(tilesOnly.begin() + kOdaStart, tilesOnly.end()), info), expected);
  }
}

TEST_F(TiledLoad, CoderResultAndErrorsPassThrough) {
  const Bytes file = ExampleFile();
  control.result = 2;
  EXPECT_EQ(LoadBytes(file), 2);
  control.result = -402;
  EXPECT_EQ(LoadBytes(file), -402);
  control.result = 1;
  control.throwMessage = "decode failed";
  EXPECT_THROW(LoadBytes(file), std::runtime_error);
  EXPECT_EQ(io.StillOpen(), 0u);

  // From here on no coder is found. The message is cleared and result is back to 1, so -357 does
  // not come from the double.
  ScopedModuleDirectory empty;
  control.throwMessage.clear();
  EXPECT_EQ(LoadBytes(file), -357);
}

TEST_F(TiledLoad, LoaderTakesOnlyTheTwoTiledRasterTypes) {
  const Bytes file = ExampleFile();
  for (std::int32_t rasterType : {2, 5, -1}) {
    SCOPED_TRACE(rasterType);
    auto redirects = KernelCodecsRedirects::ForStreams();
    MemoryStream stream(file);
    LOADDISPATCH d;
    d.pRedirects = &redirects;
    d.pBitmap = &bitmap;
    d.pUserData = &control;
    LOADINFO info;
    // A usable size, so that -13 is due to the raster type, which must be checked before the first
    // read.
    info.Width = 1200;
    info.Height = 700;
    EXPECT_EQ(LoadTiledCals(d, info, &stream, rasterType), -13);
    EXPECT_EQ(stream.ReadCalls(), 0u);
  }
}

// The forms the bare form may take between the anchor and the first tile,
// each replacing bytes 349-384 of the written stream (anchor, list header,
// six entries, container header).
TEST_F(TiledLoad, AcceptedListAndContainerForms) {
  const Bytes entries = Hex("020102 020102 020102 020102 020102 020102");
  const Bytes anchor = Hex("80 01 00 80 01 00");
  struct Case {
    Bytes between;
    const char* what;
  };
  // Each list holds 6 * 3 = 18 = 0x12 bytes of entries. The container length is not held against
  // the 741 bytes of tiles: 80 states none and 81 ff states 255, yet both load.
  const Case cases[] = {
      {Cat({anchor, Hex("a9 12"), entries, Hex("30 84 00 00 02 e5")}), "short list length 3t"},
      {Cat({anchor, Hex("a9 82 00 12"), entries, Hex("30 84 00 00 02 e5")}), "two length bytes"},
      {Cat({anchor, Hex("a9 83 ff ff ff"), entries, Hex("30 84 00 00 02 e5")}), "long form, value not used"},
      {Cat({anchor, Hex("a9 80"), entries, Hex("00 00 30 80")}), "indefinite list and container"},
      {Cat({anchor, Hex("00 00 a9 12"), entries, Hex("00 00 00 00 24 82 02 e5")}), "ends of enclosing elements"},
      {Cat({anchor, Hex("a9 12"), entries, Bytes(120, 0), Hex("30 81 ff")}), "container 120 zero bytes on"},
  };
  const Bytes bare = ExampleBareFile();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // What stands before 349 and from 385 on stays as written, so the first case, with 32 bytes
    // between, puts the first tile at 381.
    Bytes file = Slice(bare, 0, 349);
    file.insert(file.end(), c.between.begin(), c.between.end());
    file.insert(file.end(), bare.begin() + 385, bare.end());
    ASSERT_EQ(LoadBytes(file), 1);
    EXPECT_EQ(control.loadInfo.Offset, 349 + c.between.size());
    EXPECT_EQ(control.offsets, kExampleOffsets);
  }
}

// The header form's profile: 81 as written; 82 and 84 are skipped by their
// value; a short form leads to variant B, which this content is not.
TEST_F(TiledLoad, HeaderFormProfileLengthForms) {
  const Bytes file = ExampleFile();
  // Drops the written header a0 81 ea but keeps its 234 content bytes, so ea stays right in each
  // long form. Only the header's own length moves the tile: 4 bytes give 2434, 6 give 2436.
  const Bytes rest(file.begin() + kOdaStart + 3, file.end());
  struct Case {
    Bytes profileHeader;
    Status expected;
  };
  const Case cases[] = {{Hex("a0 81 ea"), 1}, {Hex("a0 82 00 ea"), 1}, {Hex("a0 84 00 00 00 ea"), 1},
                        {Hex("a0 7f"), -9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.profileHeader[1]));
    const Bytes changed = Cat({Slice(file, 0, kOdaStart), c.profileHeader, rest});
    ASSERT_EQ(LoadBytes(changed), c.expected);
    if (c.expected == 1) {
      EXPECT_EQ(control.loadInfo.Offset, 2433u + c.profileHeader.size() - 3);
    }
  }
}

}  // namespace
