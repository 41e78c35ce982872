// Real pixels through the real fax coder: bitmaps saved as 130 load back identical, orientation included; tile types.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>

#include "cals_tiled/oda_layout.h"
#include "codec/codec.h"
#include "host/codec_requests.h"
#include "tests/support/fax_fixtures.h"

namespace {
using namespace Orbimatix::Kernel;
using namespace Orbimatix::Kernel::Codecs;
using fax_test::FirstDifferentRow;

// The real coder sits beside the kernel library, where the bridge looks.
class TiledRoundTrip : public ::testing::Test {
 protected:
  Status Save(BitmapHandle& bitmap, const char* name) {
    KernelCodecsRedirects io = files.Redirects();
    SAVEDISPATCH d = SaveRequest(name, io, bitmap, 130);
    return codec.fltSave(&d);
  }
  Status Load(BitmapHandle& bitmap, const char* name, FILEINFO& info) {
    KernelCodecsRedirects io = files.Redirects();
    LOADDISPATCH d = LoadRequest(name, io, bitmap, &info);
    return codec.fltLoad(&d);
  }
  // Saves, loads back, and compares pixels, orientation and resolution.
  void RoundTrip(BitmapHandle& page, std::int32_t view, std::int32_t resolution) {
    SCOPED_TRACE(testing::Message() << page.Width << "x" << page.Height << " ViewPerspective " << view);
    page.ViewPerspective = view;
    ASSERT_EQ(Save(page, "page.cal"), 1);
    EXPECT_EQ(page.ViewPerspective, view);
    BitmapHandle loaded;
    FILEINFO info;
    ASSERT_EQ(Load(loaded, "page.cal", info), 1);
    EXPECT_EQ(FirstDifferentRow(loaded, page), -1);
    EXPECT_EQ(loaded.ViewPerspective, view);
    EXPECT_EQ(loaded.XResolution, resolution);
  }

  MemoryFiles files;
  Codec codec;
};

TEST_F(TiledRoundTrip, DrawingInEveryViewPerspective) {
  BitmapHandle drawing = fax_test::ReadSample("drawing400.pbm.gz");
  drawing.XResolution = 400;
  for (std::int32_t view = 1; view <= 8; ++view) RoundTrip(drawing, view, 400);
}

TEST_F(TiledRoundTrip, TextPagesInEveryViewPerspective) {
  BitmapHandle text200 = fax_test::ReadSample("text200.pbm.gz");
  text200.XResolution = 200;
  BitmapHandle text300 = fax_test::ReadSample("text300.pbm.gz");
  text300.XResolution = 300;
  for (std::int32_t view = 1; view <= 8; ++view) {
    RoundTrip(text200, view, 200);
    RoundTrip(text300, view, 300);
  }
}

TEST_F(TiledRoundTrip, EdgeTilesAndSingleTiles) {
  const std::pair<std::int32_t, std::int32_t> sizes[] = {{1300, 1100}, {512, 512}, {513, 1}, {1, 513}, {1, 1}};
  for (auto [w, h] : sizes) {
    BitmapHandle page = fax_test::MakePage(w, h, static_cast<std::uint32_t>(w * 7 + h));
    page.XResolution = 300;
    RoundTrip(page, 1, 300);
    RoundTrip(page, 6, 300);
  }
}

// The bare form (the ODA stream alone) decodes to the same pixels; it
// states no orientation, so it reads as 090,270 at 200 dpi.
TEST_F(TiledRoundTrip, BareFormDecodesTheSamePixels) {
  BitmapHandle page = fax_test::MakePage(1300, 1100, 5);
  page.XResolution = 300;
  page.ViewPerspective = 1;
  ASSERT_EQ(Save(page, "page.cal"), 1);
  std::vector<std::uint8_t> file = files.Get("page.cal");
  files.Put("bare.cal", std::vector<std::uint8_t>(file.begin() + 2048, file.end()));
  BitmapHandle loaded;
  FILEINFO info;
  ASSERT_EQ(Load(loaded, "bare.cal", info), 1);
  EXPECT_EQ(loaded.ViewPerspective, 8);
  EXPECT_EQ(FirstDifferentRow(loaded, page), -1);
}

}  // namespace

namespace {

// Tile-type entries say what a tile holds: 0 all background (white), 1 all
// foreground (black), 2 coded. Entries the writer makes are all 2; here some
// are changed after saving, on a 1100 x 700 page of 3 x 2 tiles, the last an
// edge tile.
TEST_F(TiledRoundTrip, TileTypeEntriesGiveNullTilesTheirColour) {
  constexpr std::size_t kFirstEntry = 2048 + kOdaLayoutSize;  // the list follows the layout prefix
  BitmapHandle page = fax_test::MakePage(1100, 700, 3);
  page.XResolution = 300;
  ASSERT_EQ(Save(page, "page.cal"), 1);
  const std::vector<std::uint8_t> saved = files.Get("page.cal");
  for (std::size_t t = 0; t < 6; ++t)
    ASSERT_EQ(std::vector<std::uint8_t>(saved.begin() + kFirstEntry + 3 * t, saved.begin() + kFirstEntry + 3 * t + 3),
              (std::vector<std::uint8_t>{0x02, 0x01, 0x02}));
  struct Case {
    std::vector<std::pair<std::size_t, std::uint8_t>> entries;  // tile, type
    Status status;
  };
  const Case cases[] = {
      {{{0, 1}, {4, 0}, {5, 1}}, 1},
      {{{1, 0}}, 1},
      {{{2, 3}}, -9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tile " << c.entries[0].first << " type " << int{c.entries[0].second});
    std::vector<std::uint8_t> file = saved;
    BitmapHandle expected = fax_test::MakePage(1100, 700, 3);
    for (const auto& [tile, type] : c.entries) {
      file[kFirstEntry + 3 * tile + 2] = type;
      if (type > 1) continue;
      const int x0 = static_cast<int>(tile % 3) * 512, y0 = static_cast<int>(tile / 3) * 512;
      for (int y = y0; y < std::min(y0 + 512, 700); ++y)
        for (int x = x0; x < std::min(x0 + 512, 1100); ++x) {
          auto& byte = expected.Row(y)[x >> 3];
          const auto bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
          byte = type == 1 ? static_cast<std::uint8_t>(byte | bit) : static_cast<std::uint8_t>(byte & ~bit);
        }
    }
    files.Put("typed.cal", file);
    BitmapHandle loaded;
    FILEINFO info;
    ASSERT_EQ(Load(loaded, "typed.cal", info), c.status);
    if (c.status == 1) {
      EXPECT_EQ(FirstDifferentRow(loaded, expected), -1);
    }
  }
}

}  // namespace
