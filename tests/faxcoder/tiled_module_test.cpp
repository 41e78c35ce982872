// Tiled loads and saves through the fax coder module: tile order, edges, negative compression, blank tiles, faults.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "faxbridge/fax_bridge.h"
#include "faxcoder/g4/g4.h"
#include "tests/faxcoder/tiled_files.h"

namespace {
using namespace fax_test;

// Checks tiled saves and loads through the bridge against pages held in memory. Sound pages are
// saved, their tiles checked one by one, then loaded back and compared; other tests build or spoil
// a directory by hand to see which status comes back and what the bitmap then holds. The tests
// share no state, since each makes its own page and streams. Tiles are numbered row by row, so
// number i lies at column i % columns and row i / columns.
struct Size {
  std::int32_t width, height;
};
// Exactly one tile, one pixel, edges just past a tile, and uneven edges.
constexpr Size kSizes[] = {{512, 512}, {1, 1}, {513, 1025}, {1000, 700}, {1536, 512}, {100, 1600}};

TEST(TiledModule, SavesTilesInOrderAndLoadsThemBack) {
  for (const Size s : kSizes) {
    SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
    BitmapHandle page = MakePage(s.width, s.height);
    const std::uint32_t lead = 10;
    // With 10 lead bytes and 6 reserved ones, the first tile must start at offset 16. Offsets
    // count from the start of the stream, not from where the save began.
    const TiledSave saved = SaveTiled(page, false, 6, lead);
    ASSERT_EQ(saved.result, 1);

    // Back to back from the starting position, 6 zero bytes before each
    // tile; each tile on its own is the page's area padded with white.
    std::uint64_t at = lead;
    for (std::size_t i = 0; i < saved.sizes.size(); ++i) {
      for (std::uint32_t k = 0; k < 6; ++k) ASSERT_EQ(saved.bytes[at + k], 0) << "reserved byte of tile " << i;
      ASSERT_EQ(saved.offsets[i], at + 6) << "tile " << i;
      // Checked tile by tile before the round trip, which alone would also pass if save and load
      // shared a mistake, such as the same wrong tile order.
      ASSERT_EQ(TileMismatch(page, static_cast<std::uint32_t>(i), saved.bytes.data() + saved.offsets[i],
                             saved.sizes[i], false),
                "");
      at = saved.offsets[i] + saved.sizes[i];
    }
    EXPECT_EQ(at, saved.bytes.size()) << "nothing written after the last tile";
    // The reported size leaves out the lead but counts the reserved bytes before each tile.
    EXPECT_EQ(saved.reportedSize, saved.bytes.size() - lead);

    BitmapHandle loaded;
    ASSERT_EQ(LoadTiled(LoadOf(saved, s.width, s.height), loaded), 1);
    EXPECT_EQ(FirstDifferentRow(loaded, page), -1);
  }
}

// Tiles coded by the G4 core directly, stored in reverse order behind a
// prefix, each coded full size with black where it overhangs the image:
// the load must follow the directory and clip the overhang away.
TEST(TiledModule, LoadFollowsTheDirectoryAndClipsOverhangs) {
  // Three columns by two rows: the last column shows 1100 - 1024 = 76 pixels of its tiles, the
  // lower row 600 - 512 = 88 lines.
  const std::int32_t width = 1100, height = 600;
  BitmapHandle page = MakePage(width, height, 7);
  const std::uint32_t columns = 3, count = 6;
  TiledLoad load;
  load.info = LoadInfo(width, height, 100);
  load.bytes.assign(100 + 37, 0xCD);  // prefix before Offset, and a gap after it
  load.sizes.assign(count, 0);
  load.offsets.assign(count, 0);
  load.uTiles = count;
  // Tests i before decrementing it, so the unsigned index runs from 5 down to 0 and stops without
  // wrapping.
  for (std::uint32_t i = count; i-- > 0;) {
    // Starts all black, and the loops below overwrite just the pixels inside the image, so the
    // overhang stays black.
    BitmapHandle tile = MakeBlack(512, 512);
    const std::uint32_t x0 = i % columns * 512, y0 = i / columns * 512;
    for (std::uint32_t y = 0; y < 512 && y0 + y < height; ++y)
      for (std::uint32_t x = 0; x < 512 && x0 + x < width; ++x) {
        const bool black = (page.Row(static_cast<std::int32_t>(y0 + y))[(x0 + x) / 8] >> (7 - (x0 + x) % 8)) & 1;
        std::uint8_t& byte = tile.Row(static_cast<std::int32_t>(y))[x / 8];
        byte = static_cast<std::uint8_t>(black ? byte | (0x80u >> (x % 8)) : byte & ~(0x80u >> (x % 8)));
      }
    std::vector<std::uint8_t> coded;
    g4::Encode(tile.Pixels(), tile.Stride(), 512, 512, 512, 512, false, coded);
    // Has to be taken before the code is appended, and counts from LOADINFO.Offset: tile 5,
    // written first, gets 137 - 100 = 37.
    load.offsets[i] = static_cast<std::uint32_t>(load.bytes.size() - 100);
    load.sizes[i] = static_cast<std::uint32_t>(coded.size());
    load.bytes.insert(load.bytes.end(), coded.begin(), coded.end());
  }
  BitmapHandle loaded;
  ASSERT_EQ(LoadTiled(load, loaded), 1);
  EXPECT_EQ(FirstDifferentRow(loaded, page), -1);
}

// A page whose first tiles are mostly black: those code shorter inverted.
BitmapHandle MostlyBlackAtTop(std::int32_t width, std::int32_t height) {
  BitmapHandle page = MakePage(width, height, 3);
  // Flips whole bytes, padding bits included, in the first row of tiles alone. Rows from 512 on
  // keep their pixels, so that a page taller than that can have tiles of both kinds.
  for (std::int32_t y = 0; y < 512 && y < height; ++y)
    for (std::size_t i = 0; i < page.Stride(); ++i) page.Row(y)[i] = static_cast<std::uint8_t>(~page.Row(y)[i]);
  // Clear the inverted bits past the right edge again.
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = width; x < static_cast<std::int32_t>(page.Stride() * 8); ++x)
      page.Row(y)[x / 8] = static_cast<std::uint8_t>(page.Row(y)[x / 8] & ~(0x80u >> (x % 8)));
  return page;
}

TEST(TiledModule, NegativeCompressionExactlyWhereShorter) {
  const std::int32_t width = 1100, height = 700;  // 3 x 2 tiles, edges on both sides
  BitmapHandle page = MostlyBlackAtTop(width, height);
  const TiledSave saved = SaveTiled(page, true, 0);
  ASSERT_EQ(saved.result, 1);

  int flagged = 0;
  for (std::uint32_t i = 0; i < saved.sizes.size(); ++i) {
    const std::uint32_t columns = 3;
    const std::uint32_t x0 = i % columns * 512, y0 = i / columns * 512;
    // The visible part of the tile: tile 5 starts at 1024, 512 and shows 76 x 188 pixels.
    const std::uint32_t w = std::min<std::uint32_t>(512, width - x0), h = std::min<std::uint32_t>(512, height - y0);
    std::vector<std::uint8_t> plain, inverted;
    // x0 is a multiple of 512, so the tile begins on a whole byte and needs no bit shift.
    const std::uint8_t* src = page.Row(static_cast<std::int32_t>(y0)) + x0 / 8;
    // Codes the same area both ways to work out the expected flag and size independently of the
    // save; w x h is what the page has, 512 x 512 what the code must cover.
    g4::Encode(src, page.Stride(), w, h, 512, 512, false, plain);
    g4::Encode(src, page.Stride(), w, h, 512, 512, true, inverted);
    // Strictly shorter: on a tie the tile is expected plain, with flag 0.
    const bool shorter = inverted.size() < plain.size();
    EXPECT_EQ(saved.negative[i], shorter ? 1 : 0) << "tile " << i;
    EXPECT_EQ(saved.sizes[i], std::min(plain.size(), inverted.size())) << "tile " << i;
    EXPECT_EQ(TileMismatch(page, i, saved.bytes.data() + saved.offsets[i], saved.sizes[i], shorter), "");
    flagged += shorter ? 1 : 0;
  }
  // Both kinds must occur, or a save that treated all tiles alike could pass the loop above.
  ASSERT_GT(flagged, 0);
  ASSERT_LT(flagged, static_cast<int>(saved.sizes.size()));

  TiledLoad load = LoadOf(saved, width, height);
  // LoadOf does not carry the flags over; without them the inverted tiles would load with black
  // and white swapped. The array belongs to `saved`, which outlives the load.
  load.negative = &saved.negative;
  BitmapHandle loaded;
  ASSERT_EQ(LoadTiled(load, loaded), 1);
  EXPECT_EQ(FirstDifferentRow(loaded, page), -1);
}

TEST(TiledModule, TilesOfSizeZeroAreWhite) {
  BitmapHandle page = MakePage(1024, 512);
  const TiledSave saved = SaveTiled(page, false, 0);
  ASSERT_EQ(saved.result, 1);
  TiledLoad load = LoadOf(saved, 1024, 512);
  // Size 0 alone marks the tile as white. The offset set next lies far past the end of the file
  // and would be a fault if it were checked.
  load.sizes[0] = 0;
  load.offsets[0] = 0xFFFFFFF0u;  // never looked at
  BitmapHandle loaded;
  ASSERT_EQ(LoadTiled(load, loaded), 1);
  for (std::int32_t y = 0; y < 512; ++y) {
    // Tile 0 fills the first 64 bytes of a row (512 / 8), tile 1 the next 64, which must still be
    // the page's.
    for (std::size_t i = 0; i < 64; ++i) ASSERT_EQ(loaded.Row(y)[i], 0) << "row " << y;
    ASSERT_EQ(std::memcmp(loaded.Row(y) + 64, page.Row(y) + 64, 64), 0) << "row " << y;
  }
}

// Four tiles of 1024 x 1024; each case spoils the directory or the data.
TEST(TiledModule, DirectoryAndDataFaults) {
  BitmapHandle page = MakePage(1024, 1024);
  const TiledSave saved = SaveTiled(page, false, 0);
  ASSERT_EQ(saved.result, 1);
  const std::uint32_t fileSize = static_cast<std::uint32_t>(saved.bytes.size());
  // One entry fewer than the four tiles.
  ByteArray shortNegative(3, 0);

  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas cannot capture; the file size and the short array
    // come in as arguments instead.
    void (*spoil)(TiledLoad&, std::uint32_t fileSize, const ByteArray* shortNegative);
    Status expected;
  };
  const Case cases[] = {
      {"tile width 256", [](TiledLoad& l, std::uint32_t, const ByteArray*) { l.uWidth = 256; }, -407},
      {"one tile too few", [](TiledLoad& l, std::uint32_t, const ByteArray*) { l.uTiles = 3; }, -407},
      {"byte array shorter than the tiles", [](TiledLoad& l, std::uint32_t, const ByteArray* n) { l.negative = n; },
       -407},
      {"last tile one byte past the end",
       [](TiledLoad& l, std::uint32_t size, const ByteArray*) { l.sizes[3] = size - l.offsets[3] + 1; }, -406},
      {"offset plus size wrapping round in 32 bits",
       [](TiledLoad& l, std::uint32_t, const ByteArray*) {
         // The range check must therefore add in more than 32 bits, or this tile would seem to lie
         // within the file.
         l.offsets[3] = 0xFFFFFFF0u;  // + 0x20 is 0x10 in 32 bits: inside the file
         l.sizes[3] = 0x20;
       },
       -406},
      {"corrupt tile 1 decides over tile 2 past the end",
       [](TiledLoad& l, std::uint32_t size, const ByteArray*) {
         // Overwrites the code in place and keeps its size, so the directory entry of tile 1 stays
         // valid and the fault comes from decoding.
         for (std::uint32_t k = 0; k < l.sizes[1]; ++k) l.bytes[l.offsets[1] + k] = 0x02;  // extension codes
         l.offsets[2] = size;
       },
       -402},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so that one case's damage does not reach the next.
    TiledLoad load = LoadOf(saved, 1024, 1024);
    c.spoil(load, fileSize, &shortNegative);
    BitmapHandle loaded;
    EXPECT_EQ(LoadTiled(load, loaded), c.expected);
  }

  // The tiles that are sound are decoded all the same; tile 2 stays white.
  TiledLoad load = LoadOf(saved, 1024, 1024);
  // The tile's size stays above 0, so starting right at the end of the file puts it out of range.
  load.offsets[2] = fileSize;
  BitmapHandle loaded;
  // The load reports the fault, yet the bitmap has been allocated and filled, which the rows below
  // rely on.
  ASSERT_EQ(LoadTiled(load, loaded), -406);
  const std::vector<std::uint8_t> white(64, 0);
  for (std::int32_t y = 0; y < 1024; ++y) {
    if (y < 512) {
      ASSERT_EQ(std::memcmp(loaded.Row(y), page.Row(y), 128), 0) << "tiles 0 and 1, row " << y;
    } else {
      ASSERT_EQ(std::memcmp(loaded.Row(y), white.data(), 64), 0) << "tile 2, row " << y;
      ASSERT_EQ(std::memcmp(loaded.Row(y) + 64, page.Row(y) + 64, 64), 0) << "tile 3, row " << y;
    }
  }
}

TEST(TiledModule, SaveRefusals) {
  struct Case {
    const char* name;
    std::int32_t bits;        // the bitmap's depth when allocated
    bool describeOnly;        // fields set, no pixels
    std::uint32_t uTiles;     // 0: the bitmap's count
    std::size_t negEntries;   // byte array entries, or none when 0
    std::uint64_t failWrite;  // write call from which writes fail, 0 never
    Status expected;
  };
  const Case cases[] = {
      {"no pixels", 1, true, 0, 0, 0, -303},
      {"8 bits per pixel", 8, false, 0, 0, 0, -302},
      {"uTiles not the bitmap's count", 1, false, 5, 0, 0, -407},
      {"byte array shorter than the tiles the bitmap gives", 1, false, 0, 3, 0, -407},
      {"short write of the third tile", 1, false, 4, 0, 3, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitmapHandle bitmap;
    if (c.describeOnly) {
      // Dimensions without Allocate: the bitmap describes 2 x 2 tiles but has no pixels to read.
      bitmap.Width = bitmap.Height = 1024;
    } else if (c.bits == 1) {
      bitmap = MakePage(1024, 1024);
    } else {
      ASSERT_EQ(bitmap.Allocate(1024, 1024, c.bits), 1);
    }
    MemoryIo m;
    if (c.failWrite != 0) m.stream.FailWritesFrom(c.failWrite);
    // One entry for each of the four tiles of a 1024 x 1024 bitmap.
    std::vector<std::uint32_t> sizes(4, 0);
    FAXTILEINFO tiles;
    tiles.uTiles = c.uTiles;
    tiles.uWidth = tiles.uHeight = 512;
    tiles.pSizes = sizes.data();
    ByteArray negative(c.negEntries, 0);
    EXPECT_EQ(Codecs::BridgeSaveTiledFax({.pDispatch = &m.save,
                                          .fd = &m.stream,
                                          .pBitmap = &bitmap,
                                          .nFormat = 129,
                                          .pTileInfo = &tiles,
                                          .pNegCompression = c.negEntries ? &negative : nullptr}),
              c.expected);
  }
}

// Progress comes by rows of tiles, with the dispatch's user data, up to
// the full height.
TEST(TiledModule, ProgressByRowsOfTiles) {
  ProgressRecorder progress;
  Object userData;
  BitmapHandle page = MakePage(600, 1300);
  // Two columns by three rows of tiles; the last row is cut at the page's height, so it reports
  // 1300 rather than 1536.
  const std::vector<std::int32_t> bands = {512, 1024, 1300};

  MemoryIo out;
  std::vector<std::uint32_t> sizes(6), offsets(6);
  // Offsets come before sizes here. Both pointers have the same type, so swapping them would still
  // compile. The save fills the two vectors and the load below reads them through the same struct.
  FAXTILEINFO tiles{6, 512, 512, offsets.data(), sizes.data()};
  ASSERT_EQ(Codecs::BridgeSaveTiledFax({.pDispatch = &out.save,
                                        .fd = &out.stream,
                                        .pBitmap = &page,
                                        .nFormat = 130,
                                        .pFunction = progress.Callback(),
                                        .lpUserData = &userData,
                                        .pTileInfo = &tiles}),
            1);
  progress.Expect(&userData, bands, 1300);

  // Drops the calls recorded during the save, so the next Expect sees the load's alone.
  progress.Clear();
  MemoryIo in(out.stream.Bytes());
  // Offset 0, because the save began at the start of an empty stream.
  LOADINFO info = LoadInfo(600, 1300, 0);
  BitmapHandle loaded;
  ASSERT_EQ(Codecs::BridgeLoadTiledFax({.pDispatch = &in.load,
                                        .fd = &in.stream,
                                        .pLoadInfo = &info,
                                        .pBitmap = &loaded,
                                        .pFunction = progress.Callback(),
                                        .lpUserData = &userData,
                                        .pTileInfo = &tiles}),
            1);
  progress.Expect(&userData, bands, 1300);
}

}  // namespace
