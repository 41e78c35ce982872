// Real pixels through the real fax coder: bitmaps saved as 130 and loaded back are identical, orientation included.
#include <gtest/gtest.h>

#include "codec/codec.h"
#include "tests/support/fax_fixtures.h"
#include "tests/support/requests.h"

namespace {
using namespace Orbimatix::Kernel;
using namespace Orbimatix::Kernel::Codecs;
using fax_test::FirstDifferentRow;

// The real coder sits beside the kernel library, where the bridge looks.
class TiledRoundTrip : public ::testing::Test {
 protected:
  Status Save(BitmapHandle& bitmap, const char* name) {
    KernelCodecsRedirects io = files.Redirects();
    SAVEDISPATCH d = cals_test::SaveRequest(name, io, bitmap, 130);
    return codec.fltSave(&d);
  }
  Status Load(BitmapHandle& bitmap, const char* name, FILEINFO& info) {
    KernelCodecsRedirects io = files.Redirects();
    LOADDISPATCH d = cals_test::LoadRequest(name, io, bitmap, &info);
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
