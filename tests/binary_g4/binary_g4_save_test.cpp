// Save of format 129 through the front end against the fax coder double: the file's layout, the directory, failures.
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
using binary_g4_test::Slice;
using cals_test::FaxDoubleControl;

// Saves format 129 through fltSave with the fax double as coder and checks the bytes left in the
// in-memory file. A test sets the size and the tile sizes, flags or result it wants in control,
// calls Save, then reads what the double recorded and what File returns. The layout under test is
// a 128-byte header, a 4-byte directory entry per tile, an auxiliary table of 4-byte entries, then
// the tile data. The directory is reserved as zeros before the coder runs and filled in
// afterwards, so a failed save leaves zeros there. Tests that save repeatedly assign a fresh
// control first, so that recorded calls belong to the latest save.
class BinaryG4Save : public ::testing::Test {
 protected:
  void SetUp() override {
    modules.Place("fax-double");
    Size(512, 512);
    bitmap.XResolution = 300;
    bitmap.ViewPerspective = 3;
  }
  // Sets the dimensions without allocating rows; the tile bytes of these saves come from the
  // double, which writes control.fill.
  void Size(std::int32_t width, std::int32_t height) {
    bitmap.Width = width;
    bitmap.Height = height;
  }
  Status Save() {
    SAVEDISPATCH d = SaveRequest("out.g4", io.Table(), bitmap, 129, &control);
    // An arbitrary pattern that OneTileFile expects to reach the coder unchanged.
    d.uFlags = 0x55;
    return codec.fltSave(&d);
  }
  Status Load() {
    LOADDISPATCH d = LoadRequest("out.g4", io.Table(), bitmap, nullptr, &control);
    return codec.fltLoad(&d);
  }
  Bytes File() { return io.Files().Get("out.g4"); }
  // The size is stored low byte first: Entry(19, 0x80, 29) is 13 80 1D 00 in hex.
  static Bytes Entry(std::uint8_t index, std::uint8_t flags, std::uint16_t size) {
    return {index, flags, static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8)};
  }

  cals_test::ScopedModuleDirectory modules;
  cals_test::CountingRedirects io;
  BitmapHandle bitmap;
  FaxDoubleControl control;
  Codec codec;
};

TEST_F(BinaryG4Save, OneTileFile) {
  control.tileSizes = {100};
  control.negativeTiles = {0};
  ASSERT_EQ(Save(), 1);
  ASSERT_EQ(control.calls, std::vector<std::string>{"K_SaveTiledFax"});
  // 136 is the 128-byte header, one directory entry and one auxiliary entry of 4 bytes each.
  EXPECT_EQ(control.streamPositionAtCall, 136) << "the coder writes from DataOffset";
  EXPECT_EQ(control.uTiles, 1u);
  EXPECT_EQ(control.uWidth, 512u);
  EXPECT_EQ(control.uHeight, 512u);
  EXPECT_TRUE(control.offsets.empty()) << "no offset table for this format";
  EXPECT_EQ(control.uDummyBytes, 0u);
  EXPECT_EQ(control.nBitsPerPixel, 1);
  EXPECT_EQ(control.nFormat, 129);
  EXPECT_EQ(control.uFlags, 0x55u);
  EXPECT_EQ(control.uEngFlags, 0u);
  EXPECT_EQ(control.viewPerspectiveDuringCall, 3) << "this save leaves the bitmap's orientation alone";
  EXPECT_EQ(bitmap.ViewPerspective, 3);

  const Bytes file = File();
  ASSERT_EQ(file.size(), 136u + 100u);
  EXPECT_EQ(file[26], 1) << "AuxTileCount";
  EXPECT_EQ(Slice(file, 41, 87), Bytes(87, 0));
  EXPECT_EQ(Slice(file, 128, 4), (Bytes{0x00, 0x80, 0x64, 0x00})) << "tile 0, negative, 100 bytes";
  EXPECT_EQ(Slice(file, 132, 4), Bytes(4, 0)) << "the reserved auxiliary table";
  EXPECT_EQ(Slice(file, 136, 100), Bytes(100, control.fill));
  EXPECT_EQ(io.closes, 1);
}

TEST_F(BinaryG4Save, NumberedDirectoryInTileOrder) {
  // Four columns by five rows of 512-pixel tiles, the last of each clipped, make 20 tiles.
  Size(1728, 2200);
  // Sizes 10 to 29 all differ, so an entry written for the wrong tile shows up.
  for (std::uint32_t i = 0; i < 20; ++i) control.tileSizes.push_back(10 + i);
  control.negativeTiles = {3, 19};
  ASSERT_EQ(Save(), 1);
  // 128 + 4 * 20 for the directory + 4 * 6 for the auxiliary table.
  EXPECT_EQ(control.streamPositionAtCall, 232);
  EXPECT_EQ(control.uTiles, 20u);
  const Bytes file = File();
  ASSERT_EQ(file.size(), 232u + std::accumulate(control.tileSizes.begin(), control.tileSizes.end(), 0u));
  for (std::uint8_t i = 0; i < 20; ++i) {
    SCOPED_TRACE(int{i});
    const std::uint8_t flags = (i == 3 || i == 19) ? 0x80 : 0x00;
    EXPECT_EQ(Slice(file, 128 + 4 * i, 4), Entry(i, flags, static_cast<std::uint16_t>(10 + i)));
  }
  EXPECT_EQ(Slice(file, 208, 24), Bytes(24, 0)) << "six reserved auxiliary entries";
}

// With more than 252 tiles every entry carries 0 and the directory loads
// back positionally; numbered ones load back by their numbers.
TEST_F(BinaryG4Save, DirectoryLoadsBackAsSaved) {
  const struct {
    std::int32_t width, height;
    std::uint32_t tiles;
    bool numbered;
  } cases[] = {{12 * 512, 21 * 512, 252, true}, {11 * 512, 23 * 512, 253, false}};
  // The two sizes sit on either side of the numbering limit: 12 * 21 is 252 tiles, 11 * 23 is 253.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tiles);
    Size(c.width, c.height);
    control = FaxDoubleControl{};
    // Every seventh tile is empty, so that tiles sharing an offset with their successor are
    // covered; tile 0 is both empty and negative.
    for (std::uint32_t i = 0; i < c.tiles; ++i) control.tileSizes.push_back(i % 7 == 0 ? 0 : 1 + i % 50);
    control.negativeTiles = {0, 1, c.tiles - 1};
    ASSERT_EQ(Save(), 1);
    const Bytes file = File();
    for (std::uint32_t i = 0; i < c.tiles; ++i)
      ASSERT_EQ(file[128 + 4 * i], c.numbered ? static_cast<std::uint8_t>(i) : 0) << i;

    // Kept before control is reset, because the load is compared with what the save was given.
    const std::vector<std::uint32_t> saved = control.tileSizes;
    std::vector<std::uint8_t> negative(c.tiles, 0);
    for (std::uint32_t t : control.negativeTiles) negative[t] = 1;
    control = FaxDoubleControl{};
    ASSERT_EQ(Load(), 1);
    std::vector<std::uint32_t> offsets(c.tiles);
    // Offsets count from the start of the tile data: sizes 0, 2, 3, 4 give offsets 0, 0, 2, 5.
    std::exclusive_scan(saved.begin(), saved.end(), offsets.begin(), 0u);
    EXPECT_EQ(control.sizes, saved);
    EXPECT_EQ(control.offsets, offsets);
    EXPECT_EQ(control.negCompression, negative);
    EXPECT_EQ(control.loadInfo.Offset, 128 + 4 * (c.tiles + 6));
  }
}

// A coded length TileSize cannot hold fails the save, the directory still
// reserved; 65535 itself is stored.
TEST_F(BinaryG4Save, TileTooLongForTheDirectory) {
  Size(1024, 512);
  // 65536 is the first length beyond 16 bits; its low 16 bits alone would read as an empty tile.
  control.tileSizes = {65535, 65536};
  EXPECT_EQ(Save(), -18);
  Bytes file = File();
  // The entry of the first tile stays zero too, although its size would fit.
  EXPECT_EQ(Slice(file, 128, 8), Bytes(8, 0));

  control = FaxDoubleControl{};
  control.tileSizes = {65535, 3};
  EXPECT_EQ(Save(), 1);
  file = File();
  EXPECT_EQ(Slice(file, 128, 8), (Bytes{0, 0, 0xff, 0xff, 1, 0, 3, 0}));
}

TEST_F(BinaryG4Save, CoderResults) {
  const struct {
    std::int32_t coder, save;
  } cases[] = {{2, 1}, {0, 0}, {-401, -401}};
  // A positive coder result is reported as 1; zero and negative ones reach the host unchanged.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.coder);
    control = FaxDoubleControl{};
    control.result = c.coder;
    control.tileSizes = {100};
    EXPECT_EQ(Save(), c.save);
    if (c.save < 1) {
      EXPECT_EQ(File().size(), 136u) << "header and reserved tables only";
      EXPECT_EQ(Slice(File(), 128, 4), Bytes(4, 0)) << "the directory stays as reserved";
    }
  }
}

TEST_F(BinaryG4Save, CoderErrorReachesTheHostWithTheStreamClosed) {
  control.throwMessage = "coder failed";
  EXPECT_THROW(Save(), std::runtime_error);
  EXPECT_EQ(io.StillOpen(), 0u);
  EXPECT_EQ(io.closes, 1);
}

TEST_F(BinaryG4Save, SizesTheHeaderCannotStateWriteNothing) {
  // 65529 columns round up to 8192 bytes, as 65536 do, so both widths are refused; the last pair
  // exceeds 16 bits in height.
  const std::pair<std::int32_t, std::int32_t> sizes[] = {{65529, 100}, {65536, 100}, {100, 65536}};
  for (const auto& [width, height] : sizes) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    Size(width, height);
    control = FaxDoubleControl{};
    EXPECT_EQ(Save(), -17);
    EXPECT_TRUE(File().empty());
    EXPECT_TRUE(control.calls.empty());
  }
}

// Write calls of a one-tile save: 1 header, 2 zero bytes, 3 directory
// reserved, 4 auxiliary table reserved, 5 the coder's tile, 6 the directory.
TEST_F(BinaryG4Save, ShortWritesAreWriteFailed) {
  for (std::uint64_t failing = 1; failing <= 6; ++failing) {
    SCOPED_TRACE(failing);
    // Captures by value because the function stays in io after this iteration's variable is gone.
    io.configure = [failing](MemoryStream& s) { s.FailWritesFrom(failing); };
    control = FaxDoubleControl{};
    control.tileSizes = {10};
    EXPECT_EQ(Save(), -5);
    // Write 5 fails inside the coder and write 6 after it has returned; both must still end in -5.
    EXPECT_EQ(control.calls.empty(), failing <= 4) << "the coder runs only once the tables are reserved";
  }
}

// Does without the fixture, whose SetUp would place the double in the module directory.
TEST(BinaryG4SaveWithoutCoder, IsFaxCoderMissing) {
  cals_test::ScopedModuleDirectory empty;
  cals_test::CountingRedirects io;
  BitmapHandle bitmap;
  bitmap.Width = 600;
  bitmap.Height = 600;
  SAVEDISPATCH d = SaveRequest("out.g4", io.Table(), bitmap, 129);
  EXPECT_EQ(Codec().fltSave(&d), -357);
  // 600 x 600 is 2 x 2 tiles, so 160 bytes are already written when the coder turns out to be
  // missing.
  EXPECT_EQ(io.Files().Get("out.g4").size(), 128u + 4 * 4 + 4 * 4) << "header and the reserved tables";
}

}  // namespace
