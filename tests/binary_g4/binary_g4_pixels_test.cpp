// Real pixels through the real fax coder: pages saved as 129 and loaded back, negative compression, damaged files.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "codec/codec.h"
#include "faxcoder/g4/g4.h"
#include "faxcoder/g4/testing/pbm.h"
#include "host/codec_requests.h"
#include "tests/binary_g4/binary_g4_bytes.h"
#include "tests/support/counting_redirects.h"

namespace {
using namespace Orbimatix::Kernel;
using namespace Orbimatix::Kernel::Codecs;
using binary_g4_test::Bytes;
using g4::testing::Image;

// A bitmap holding the image's pixels (rows padded to 32-bit words).
BitmapHandle BitmapOf(const Image& image, std::int32_t resolution) {
  BitmapHandle bitmap;
  EXPECT_EQ(bitmap.Allocate(static_cast<std::int32_t>(image.width), static_cast<std::int32_t>(image.height)), 1);
  bitmap.XResolution = resolution;
  bitmap.YResolution = resolution;
  for (std::uint32_t y = 0; y < image.height; ++y)
    std::memcpy(bitmap.Row(static_cast<std::int32_t>(y)), image.pixels.data() + y * image.stride, image.stride);
  return bitmap;
}

// Noise with `blackPercent` black pixels; the bits past the width stay 0.
Image Noise(std::uint32_t width, std::uint32_t height, unsigned blackPercent, unsigned seed) {
  Image image{width, height, (width + 7) / 8, {}};
  image.pixels.assign(image.stride * height, 0);
  std::mt19937 random(seed);
  std::uniform_int_distribution<unsigned> percent(0, 99);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      if (percent(random) < blackPercent)
        image.pixels[y * image.stride + x / 8] |= static_cast<std::uint8_t>(0x80 >> x % 8);
  return image;
}

bool Black(const BitmapHandle& b, std::int32_t x, std::int32_t y) { return (b.Row(y)[x / 8] >> (7 - x % 8) & 1) != 0; }

// The first `columns` pixels of every line agree.
::testing::AssertionResult SamePixels(const BitmapHandle& a, const BitmapHandle& b, std::int32_t columns) {
  if (a.Height != b.Height) return ::testing::AssertionFailure() << "heights " << a.Height << " and " << b.Height;
  for (std::int32_t y = 0; y < a.Height; ++y)
    for (std::int32_t x = 0; x < columns; ++x)
      if (Black(a, x, y) != Black(b, x, y))
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " differs";
  return ::testing::AssertionSuccess();
}

// Columns `from` to the end of every line are white.
::testing::AssertionResult WhiteFrom(const BitmapHandle& b, std::int32_t from) {
  for (std::int32_t y = 0; y < b.Height; ++y)
    for (std::int32_t x = from; x < b.Width; ++x)
      if (Black(b, x, y)) return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is black";
  return ::testing::AssertionSuccess();
}

class BinaryG4Pixels : public ::testing::Test {
 protected:
  Status Save(BitmapHandle& bitmap, const char* name = "page.g4") {
    SAVEDISPATCH d = SaveRequest(name, io.Table(), bitmap, 129);
    return codec.fltSave(&d);
  }
  Status Load(BitmapHandle& bitmap, const char* name = "page.g4") {
    LOADDISPATCH d = LoadRequest(name, io.Table(), bitmap, &fileInfo);
    return codec.fltLoad(&d);
  }
  // Saves and loads back; the loaded width is the saved one widened to
  // whole bytes, the format's unit, with white columns.
  void RoundTrip(const Image& image, std::int32_t resolution) {
    BitmapHandle original = BitmapOf(image, resolution);
    ASSERT_EQ(Save(original), 1);
    BitmapHandle loaded;
    ASSERT_EQ(Load(loaded), 1);
    EXPECT_EQ(loaded.Width, (original.Width + 7) / 8 * 8);
    EXPECT_EQ(loaded.Height, original.Height);
    EXPECT_EQ(loaded.XResolution, resolution);
    EXPECT_EQ(loaded.ViewPerspective, 1);
    EXPECT_TRUE(SamePixels(original, loaded, original.Width));
    EXPECT_TRUE(WhiteFrom(loaded, original.Width));
  }

  cals_test::CountingRedirects io;
  FILEINFO fileInfo;
  Codec codec;
};

TEST_F(BinaryG4Pixels, SamplePagesLoadBackIdentical) {
  const struct {
    const char* file;
    std::int32_t resolution;
  } pages[] = {{"text200.pbm.gz", 200}, {"text300.pbm.gz", 300}, {"drawing400.pbm.gz", 400}};
  for (const auto& page : pages) {
    SCOPED_TRACE(page.file);
    RoundTrip(g4::testing::ReadPbm(std::string(CALS_SAMPLES_DIR) + "/" + page.file), page.resolution);
  }
}

// Width not a multiple of 8 nor of 512, so edge tiles are clipped both ways.
TEST_F(BinaryG4Pixels, NoiseLoadsBackIdentical) { RoundTrip(Noise(1001, 1537, 10, 7), 300); }

// Widths that are not whole bytes, each with its last column black and the
// bits past the width set in the host's rows: the header states whole bytes,
// nothing of the image is lost and the added columns are white.
TEST_F(BinaryG4Pixels, WidthsOutsideWholeBytesKeepEveryColumn) {
  for (const std::uint32_t width : {1u, 7u, 9u, 513u, 1001u}) {
    SCOPED_TRACE(testing::Message() << "width " << width);
    Image image = Noise(width, 37, 20, width);
    const std::uint32_t last = width - 1;
    for (std::uint32_t y = 0; y < image.height; ++y) {
      std::uint8_t* row = image.pixels.data() + y * image.stride;
      row[last / 8] |= static_cast<std::uint8_t>(0x80 >> last % 8);
      row[image.stride - 1] |= static_cast<std::uint8_t>(0xFF >> ((width - 1) % 8 + 1));  // padding bits
    }
    RoundTrip(image, 300);
    const Bytes file = io.Files().Get("page.g4");
    EXPECT_EQ(file[6] | file[7] << 8, static_cast<int>((width + 7) / 8)) << "WidthBytes";
  }
}

// The image has a black tile 0, a white-on-black noise tile, ordinary noise
// and a black strip at the clipped right edge: tiles of either kind.
Image MixedTiles() {
  Image image = Noise(1300, 700, 8, 11);
  for (std::uint32_t y = 0; y < image.height; ++y)
    for (std::uint32_t x = 0; x < image.width; ++x) {
      std::uint8_t& byte = image.pixels[y * image.stride + x / 8];
      const auto bit = static_cast<std::uint8_t>(0x80 >> x % 8);
      const bool blackTile = x < 512 && y < 512;
      const bool invertedNoise = x >= 512 && x < 1024 && y >= 512;
      const bool edgeStrip = x >= 1024 && y < 512;
      if (blackTile || edgeStrip) byte |= bit;
      if (invertedNoise) byte ^= bit;
    }
  return image;
}

struct StoredTile {
  bool negative;
  std::uint32_t size;
};

std::vector<StoredTile> Directory(const Bytes& file, std::uint32_t tiles) {
  std::vector<StoredTile> out;
  for (std::uint32_t i = 0; i < tiles; ++i) {
    const std::size_t at = 128 + 4 * i;
    out.push_back({file[at + 1] == 0x80, static_cast<std::uint32_t>(file[at + 2] | file[at + 3] << 8)});
  }
  return out;
}

TEST_F(BinaryG4Pixels, NegativeCompressionWhereInvertedCodingIsShorter) {
  const Image image = MixedTiles();
  BitmapHandle original = BitmapOf(image, 200);
  ASSERT_EQ(Save(original), 1);
  const Bytes file = io.Files().Get("page.g4");
  const std::uint32_t columns = 3, rows = 2, tiles = columns * rows;
  const std::vector<StoredTile> stored = Directory(file, tiles);

  std::size_t plainTotal = 0, flagged = 0;
  for (std::uint32_t i = 0; i < tiles; ++i) {
    SCOPED_TRACE(testing::Message() << "tile " << i);
    const std::uint32_t x = i % columns * 512, y = i / columns * 512;
    // Coded over the whole bytes the header states; the columns past 1300 are white.
    const std::uint32_t wholeWidth = (image.width + 7) / 8 * 8;
    const std::uint32_t width = std::min(512u, wholeWidth - x), height = std::min(512u, image.height - y);
    const std::uint8_t* source = image.pixels.data() + y * image.stride + x / 8;
    std::vector<std::uint8_t> plain, inverted;
    g4::Encode(source, image.stride, width, height, 512, 512, false, plain);
    g4::Encode(source, image.stride, width, height, 512, 512, true, inverted);
    const bool shorterInverted = inverted.size() < plain.size();
    EXPECT_EQ(stored[i].negative, shorterInverted);
    EXPECT_EQ(stored[i].size, shorterInverted ? inverted.size() : plain.size());
    plainTotal += plain.size();
    flagged += shorterInverted ? 1 : 0;
  }
  ASSERT_GT(flagged, 0u) << "the fixture must give negative tiles";
  ASSERT_LT(flagged, tiles) << "and ordinary ones";
  EXPECT_EQ(file[128], 0x00);
  EXPECT_EQ(file[129], 0x80) << "tile 0 is black: its directory entry is marked";
  EXPECT_LE(file.size(), 128 + 4 * (tiles + 4) + plainTotal) << "no larger than without the flags";

  BitmapHandle loaded;
  ASSERT_EQ(Load(loaded), 1);
  EXPECT_TRUE(SamePixels(original, loaded, 1300));
  EXPECT_TRUE(WhiteFrom(loaded, 1300)) << "negative tiles too";
}

// Half-black noise codes longer than TileSize can record, either way round:
// the save fails rather than store the low 16 bits of the length.
TEST_F(BinaryG4Pixels, TileCodedLongerThanTheDirectoryHolds) {
  const Image image = Noise(512, 512, 50, 5);
  std::vector<std::uint8_t> plain, inverted;
  g4::Encode(image.pixels.data(), image.stride, 512, 512, 512, 512, false, plain);
  g4::Encode(image.pixels.data(), image.stride, 512, 512, 512, 512, true, inverted);
  ASSERT_GT(std::min(plain.size(), inverted.size()), 65535u) << "the fixture must exceed the limit";

  BitmapHandle bitmap = BitmapOf(image, 300);
  EXPECT_EQ(Save(bitmap), -18);
  const Bytes file = io.Files().Get("page.g4");
  EXPECT_EQ(binary_g4_test::Slice(file, 128, 4), Bytes(4, 0)) << "the directory stays as reserved";
}

// A directory that places tile data past the end of the file fails the load
// with the coder's status; nothing is read outside the file.
TEST_F(BinaryG4Pixels, TileDataBeyondTheEndOfTheFile) {
  BitmapHandle original = BitmapOf(Noise(1024, 1024, 5, 3), 300);
  ASSERT_EQ(Save(original), 1);
  const Bytes file = io.Files().Get("page.g4");

  Bytes cut(file.begin(), file.end() - 1);
  Bytes longLast = file;
  longLast[128 + 4 * 3 + 3] = 0xFF;  // the last tile's size grows by 65280 bytes
  Bytes farOff = file;
  farOff[8] = 0x7F;  // DataOffset near 2 GiB
  for (const auto& [what, bytes] : {std::pair{"last byte cut off", cut}, std::pair{"last size too large", longLast},
                                    std::pair{"data offset past the end", farOff}}) {
    SCOPED_TRACE(what);
    io.Files().Put("bad.g4", bytes);
    BitmapHandle loaded;
    EXPECT_LT(Load(loaded, "bad.g4"), 1);
  }
  io.Files().Put("bad.g4", longLast);
  BitmapHandle loaded;
  EXPECT_EQ(Load(loaded, "bad.g4"), -406);
}

}  // namespace
