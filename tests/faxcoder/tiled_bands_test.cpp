// How tiled loads share out bands of tiles, and tiles whose code is recognised as white without decoding.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "faxcoder/fax_ops.h"
#include "faxcoder/tile_bands.h"
#include "faxcoder/white_tile.h"
#include "tests/faxcoder/tiled_files.h"
#include "tests/support/fax_fixtures.h"
#include "tests/support/page_advice.h"

namespace {
using namespace fax_test;
using namespace Orbimatix::Kernel::FaxCoder;

// Every unit lies in one band; the units, in order, give every tile once and
// in tile order; bands are whole on one thread or when there are at least
// two per thread, and otherwise cut so that every thread has a unit.
TEST(TiledBands, UnitsCoverTheTilesInOrderBandByBand) {
  struct Case {
    std::uint32_t width, height;
    unsigned threads;
    bool wholeBands;
  };
  const Case cases[] = {
      {20000, 20000, 15, true},  // 40 bands
      {20000, 20000, 1, true},   {99999, 512, 15, false}, {99999, 512, 1, true},
      {600, 300, 16, false},     // one band of two tiles: two units of one tile
      {513, 5000, 5, true},      // 10 bands: two per thread
      {513, 5000, 6, false},     // 10 bands of 2 columns: 20 units
      {5000, 5000, 3, true},     {100, 100, 15, true},  // one tile
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " on " << c.threads);
    const TileGrid grid(c.width, c.height);
    const TileBands bands(grid, c.threads);
    EXPECT_EQ(bands.WholeBand(), c.wholeBands);
    if (!c.wholeBands) {
      EXPECT_GE(bands.Units(), std::min<std::uint64_t>(grid.Count(), c.threads)) << "work for every thread";
    }
    std::uint32_t next = 0;
    for (std::uint64_t unit = 0; unit < bands.Units(); ++unit) {
      const std::uint32_t first = bands.FirstTile(unit), end = bands.EndTile(unit);
      ASSERT_EQ(first, next) << "unit " << unit;
      ASSERT_LT(first, end) << "unit " << unit << " is empty";
      ASSERT_EQ(first / grid.columns, (end - 1) / grid.columns) << "unit " << unit << " spans two bands";
      ASSERT_EQ(bands.Band(unit), first / grid.columns);
      ASSERT_EQ(bands.EndsBand(unit), grid.EndsRow(end - 1)) << "unit " << unit;
      next = end;
    }
    EXPECT_EQ(next, grid.Count());
  }
}

TEST(TiledBands, WhiteCodeIsExactlyLeadingOneBits) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> data;
    std::uint32_t lines;
    bool white;
  };
  std::vector<std::uint8_t> tile(67, 0xFF);  // 512 V0 codes, then EOFB
  tile[64] = 0x00;
  tile[65] = 0x10;
  tile[66] = 0x01;
  std::vector<std::uint8_t> lastLineBlack = tile;
  lastLineBlack[63] = 0xFE;
  std::vector<std::uint8_t> firstLineBlack = tile;
  firstLineBlack[0] = 0x7F;
  const Case cases[] = {
      {"a white tile with EOFB", tile, 512, true},
      {"its last line not V0", lastLineBlack, 512, false},
      {"its first line not V0", firstLineBlack, 512, false},
      {"511 lines of it are white", lastLineBlack, 511, true},
      {"three lines: 111 then anything", {0xE0}, 3, true},
      {"three lines: 110", {0xDF}, 3, false},
      {"too short for the lines", std::vector<std::uint8_t>(63, 0xFF), 512, false},
      {"nine lines need two bytes", {0xFF}, 9, false},
      {"nine lines", {0xFF, 0x80}, 9, true},
      {"empty data, no lines", {}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CodesWhiteLines(c.data.data(), c.data.size(), c.lines), c.white);
  }
}

// 1024 x 700: two bands of two tiles; the lower tiles show 188 lines. White
// code followed by data that is no T.6 at all is white without error, on
// one thread and when bands are cut into pieces; a negative byte on such a
// tile makes its area black; code that is white for one line too few is
// decoded and its fault reported.
TEST(TiledBands, WhiteCodedTilesLoadWithoutDecoding) {
  BitmapHandle page = MakePage(1024, 700, 3);
  const TiledSave saved = SaveTiled(page, false, 0);
  ASSERT_EQ(saved.result, 1);

  auto append = [](std::vector<std::uint8_t>& bytes, std::uint32_t onesBits, std::uint8_t after) {
    std::vector<std::uint8_t> code(onesBits / 8, 0xFF);
    code.push_back(static_cast<std::uint8_t>(0xFF00u >> (onesBits % 8)));
    code.insert(code.end(), 40, after);
    bytes.insert(bytes.end(), code.begin(), code.end());
    return static_cast<std::uint32_t>(code.size());
  };
  for (unsigned threads : {1u, 16u}) {
    SCOPED_TRACE(threads);
    TiledLoad load = LoadOf(saved, 1024, 700);
    // Tile 0: 512 white lines, then extension codes (0x02 bytes).
    load.offsets[0] = static_cast<std::uint32_t>(load.bytes.size());
    load.sizes[0] = append(load.bytes, 512, 0x02);
    // Tile 2: the 188 visible lines white, then zero bits (no valid code).
    load.offsets[2] = static_cast<std::uint32_t>(load.bytes.size());
    load.sizes[2] = append(load.bytes, 188, 0x00);
    // Tile 3 as tile 2, coded inverted.
    load.offsets[3] = load.offsets[2];
    load.sizes[3] = load.sizes[2];
    ByteArray negative(4, 0);
    negative[3] = 1;

    MemoryIo m(load.bytes);
    BitmapHandle loaded;
    ASSERT_EQ(LoadTiledFax(m.io, &m.stream, load.info, {4, 512, 512, load.offsets.data(), load.sizes.data()},
                           &negative, loaded, {}, threads),
              1);
    const std::vector<std::uint8_t> white(64, 0), black(64, 0xFF);
    for (std::int32_t y = 0; y < 700; ++y) {
      const std::uint8_t* row = loaded.Row(y);
      if (y < 512) {
        ASSERT_EQ(std::memcmp(row, white.data(), 64), 0) << "tile 0, row " << y;
        ASSERT_EQ(std::memcmp(row + 64, page.Row(y) + 64, 64), 0) << "tile 1, row " << y;
      } else {
        ASSERT_EQ(std::memcmp(row, white.data(), 64), 0) << "tile 2, row " << y;
        ASSERT_EQ(std::memcmp(row + 64, black.data(), 64), 0) << "tile 3, row " << y;
      }
    }

    // One white line short of the visible area: decoded, and the zero bits
    // after the white lines are no code.
    TiledLoad shortOne = LoadOf(saved, 1024, 700);
    shortOne.offsets[2] = static_cast<std::uint32_t>(shortOne.bytes.size());
    shortOne.sizes[2] = append(shortOne.bytes, 187, 0x00);
    MemoryIo s(shortOne.bytes);
    BitmapHandle spoiled;
    EXPECT_LT(LoadTiledFax(s.io, &s.stream, shortOne.info,
                           {4, 512, 512, shortOne.offsets.data(), shortOne.sizes.data()}, nullptr, spoiled, {},
                           threads),
              -400);
  }
}

// A load on many threads asks for huge pages for its bitmap before filling
// it (their small-page faults would serialise); one on one thread keeps small
// pages, which a cold machine gives faster. The pixels are the page's either
// way. Each load runs on a thread of its own, so no block another load
// released and its thread kept is reused.
TEST(TiledBands, OnlyManyThreadLoadsAskForHugePages) {
  BitmapHandle page = MakePage(4608, 4096, 5);  // 576 x 4096 bytes: a mapped bitmap
  const TiledSave saved = SaveTiled(page, false, 0);
  ASSERT_EQ(saved.result, 1);
  for (unsigned threads : {1u, 4u})
    std::thread([&] {
      SCOPED_TRACE(threads);
      TiledLoad load = LoadOf(saved, 4608, 4096);
      MemoryIo m(load.bytes);
      BitmapHandle loaded;
      ASSERT_EQ(LoadTiledFax(
                    m.io, &m.stream, load.info,
                    {static_cast<std::uint32_t>(load.sizes.size()), 512, 512, load.offsets.data(), load.sizes.data()},
                    nullptr, loaded, {}, threads),
                1);
      EXPECT_EQ(page_advice::AskedHuge(loaded.Pixels()), threads > 1) << page_advice::MappingFlags(loaded.Pixels());
      for (std::int32_t y = 0; y < 4096; ++y)
        ASSERT_EQ(std::memcmp(loaded.Row(y), page.Row(y), loaded.Stride()), 0) << "row " << y;
    }).join();
}

}  // namespace
