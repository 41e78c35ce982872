// CodecClient against the built CALS codec: each format saved, identified and loaded, progress heard both ways.
// SPDX-License-Identifier: MIT
#include "host/codec_client.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "host/formats.h"
#include "host/redirects.h"
#include "host/stream.h"

namespace {

namespace K = Orbimatix::Kernel;
using K::Codecs::CodecClient;

// Lines done as the fax coder reports them, the last report kept.
struct Progress {
  int calls = 0;
  std::int32_t done = 0, total = 0;
  // The callback holds a pointer to this Progress, so the struct must outlive every save or load
  // that is handed the callback and must not be moved meanwhile.
  K::FILEREADCALLBACK Callback() {
    return [this](K::Object*, std::int32_t linesDone, std::int32_t linesTotal) {
      ++calls;
      done = linesDone;
      total = linesTotal;
    };
  }
};

// A width that is no multiple of 8 and crosses a tile edge; diagonal stripes.
constexpr std::int32_t kWidth = 517, kHeight = 40;
// Three black pixels in every seven along a row, and each row shifts the pattern left by one.
// Seven shares no factor with 8, so neighbouring bytes differ and a shift by a whole byte would
// show.
bool Black(std::int32_t x, std::int32_t y) { return (x + y) % 7 < 3; }

K::BitmapHandle Page() {
  K::BitmapHandle page;
  EXPECT_EQ(page.Allocate(kWidth, kHeight, 1), K::status::kSuccess);
  page.XResolution = page.YResolution = 300;
  page.ViewPerspective = 1;
  // Pixels are only ever switched on here, so the page relies on Allocate handing out white rows.
  // The leftmost pixel is the high bit: x = 9 goes to byte 1 with mask 0x40.
  for (std::int32_t y = 0; y < kHeight; ++y)
    for (std::int32_t x = 0; x < kWidth; ++x)
      if (Black(x, y)) page.Row(y)[x / 8] |= static_cast<std::uint8_t>(0x80 >> x % 8);
  return page;
}

TEST(CodecClient, SavesIdentifiesAndLoadsEachFormatWithProgress) {
  std::string why;
  const std::optional<CodecClient> codec = CodecClient::Locate(why);
  ASSERT_TRUE(codec) << why;
  EXPECT_NE(codec->Path().find("cals"), std::string::npos) << codec->Path();
  ASSERT_EQ(CodecClient::Shared(why), CodecClient::Shared(why)) << "one shared client per process";

  struct Case {
    std::int32_t format;
    std::int32_t storedWidth;  // the binary-header raster states whole bytes
  };
  // For the last format 517 is rounded up to whole bytes: (517 + 7) / 8 = 65, times 8 = 520.
  const Case cases[] = {{K::formats::kCalsType1, kWidth},
                        {K::formats::kCalsType2, kWidth},
                        {K::formats::kBinaryG4, (kWidth + 7) / 8 * 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // New files for each format, so Info and Load can only see what this round's Save wrote.
    K::Codecs::MemoryFiles files;
    K::KernelCodecsRedirects io = files.Redirects();
    K::BitmapHandle page = Page();
    Progress saving;
    K::FILESAVECALLBACK onSave = saving.Callback();
    ASSERT_EQ(codec->Save("page", io, page, c.format, &onSave), K::status::kSuccess);
    EXPECT_GT(saving.calls, 0);
    // The last report must say that all lines are done; the number of reports in between is left
    // open.
    EXPECT_EQ(saving.done, saving.total);

    K::MemoryStream stream(files.Get("page"));
    K::FILEINFO info;
    ASSERT_EQ(codec->Info(stream, io, info), K::status::kSuccess);
    EXPECT_EQ(info.Format, c.format);
    EXPECT_EQ(info.Width, c.storedWidth);
    EXPECT_EQ(info.Height, kHeight);

    K::BitmapHandle loaded;
    K::FILEINFO loadInfo;
    Progress loading;
    K::FILEREADCALLBACK onLoad = loading.Callback();
    ASSERT_EQ(codec->Load("page", io, loaded, loadInfo, &onLoad), K::status::kSuccess);
    EXPECT_GT(loading.calls, 0);
    EXPECT_EQ(loading.done, loading.total);
    // Both sizes are asserted rather than expected because the loop below uses them to index the
    // loaded rows.
    ASSERT_EQ(loaded.Width, c.storedWidth);
    ASSERT_EQ(loaded.Height, kHeight);
    int wrong = 0;
    // Every stored pixel counts, padding included: at a stored width of 520, columns 517 to 519
    // must come back white, since x < kWidth is false there and Black is not asked.
    for (std::int32_t y = 0; y < kHeight; ++y)
      for (std::int32_t x = 0; x < c.storedWidth; ++x)
        wrong += ((loaded.Row(y)[x / 8] >> (7 - x % 8) & 1) != 0) != (x < kWidth && Black(x, y));
    EXPECT_EQ(wrong, 0);
  }
}

TEST(CodecClient, RequestsFailWithTheCodecsStatus) {
  std::string why;
  const CodecClient* codec = CodecClient::Shared(why);
  ASSERT_NE(codec, nullptr) << why;
  K::Codecs::MemoryFiles files;
  K::KernelCodecsRedirects io = files.Redirects();
  K::BitmapHandle page = Page();
  // The status must be the codec's own reason, not a general failure; format 7 is one it does not
  // save.
  EXPECT_EQ(codec->Save("page", io, page, 7, nullptr), K::status::kUnsupportedSaveFormat);
  K::BitmapHandle loaded;
  K::FILEINFO info;
  EXPECT_EQ(codec->Load("absent", io, loaded, info), K::status::kOpenForLoadFailed);
  K::MemoryStream empty;
  // Any failure will do for a stream without a single byte; no particular status is part of the
  // contract tested here.
  EXPECT_NE(codec->Info(empty, io, info), K::status::kSuccess);
}

}  // namespace
