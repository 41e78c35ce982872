// Test pages and pixel comparison for the fax coder tests.
// SPDX-License-Identifier: MIT
#include "tests/support/fax_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace fax_test {

namespace {
// Only turns pixels black. The leftmost pixel of a byte is its high bit: x = 10 is byte 1, mask
// 0x20.
void Set(BitmapHandle& b, std::int32_t x, std::int32_t y) {
  b.Row(y)[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
}
// Throws because the ASSERT macros of googletest work only in functions returning void, and no
// caller could go on without pixels.
BitmapHandle Allocated(std::int32_t width, std::int32_t height) {
  BitmapHandle b;
  if (b.Allocate(width, height, 1) != status::kSuccess) throw std::runtime_error("test bitmap not allocated");
  return b;
}
}  // namespace

// The page depends on nothing but the arguments, so the same size and seed always give the same
// pixels.
BitmapHandle MakePage(std::int32_t width, std::int32_t height, std::uint32_t seed) {
  BitmapHandle b = Allocated(width, height);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      // Each 512-pixel tile gets a number of its own within its row, which changes the slope and
      // offset of the bands, so tiles put in the wrong place show up. With seed 0, pixel (600, 1)
      // is in tile 1 with slope 2: (600 + 2 + 13) % 61 = 5, which is below 9 and so black.
      const std::uint32_t tile = static_cast<std::uint32_t>(x / 512 + 7 * (y / 512)) + seed;
      const std::uint32_t slope = 1 + tile % 5;
      const bool band = (static_cast<std::uint32_t>(x) + slope * static_cast<std::uint32_t>(y) + 13 * tile) % 61 < 9;
      const bool frame = x == 0 || y == 0 || x == width - 1 || y == height - 1;
      // The products are meant to wrap; they are unsigned, so this is well defined and the specks
      // are the same on every platform.
      const std::uint32_t h =
          (static_cast<std::uint32_t>(x) * 73856093u) ^ (static_cast<std::uint32_t>(y) * 19349663u) ^ seed;
      const bool speck = h % 997 == 0;
      if (band || frame || speck) Set(b, x, y);
    }
  }
  return b;
}

// Builds the page and its coding side by side, so a decoder can be checked without an encoder. The
// width must be at least 17: the longest black run ends at column 15, and the closing V0 needs
// white after it.
HandCodedPage HorizontalModeCoding(std::int32_t width, std::int32_t height) {
  // T.6 code words: horizontal mode, the white run of 10, black runs of 1 to
  // 6, V0, EOFB.
  static const char* const kBlackRuns[] = {"010", "11", "10", "011", "0011", "0010"};
  std::string bits;
  HandCodedPage out{Allocated(width, height), {}};
  for (std::int32_t y = 0; y < height; ++y) {
    // Run lengths go from 1 to 6 and start again: row 0 has one black pixel, row 5 has six, row 6
    // one again.
    const std::int32_t black = 1 + y % 6;
    for (std::int32_t x = 10; x < 10 + black; ++x) Set(out.page, x, y);
    // After the pair a0 stands on white past every black start of the line
    // above, so b1 is the line's end, where a1 lies too: V0.
    bits += std::string("001") + "00111" + kBlackRuns[black - 1] + "1";
  }
  // Follows the last line directly, without padding to a byte boundary.
  bits += "000000000001000000000001";
  // Rounded up to whole bytes, the spare bits staying zero. A single row gives 12 + 24 = 36 bits,
  // so 5 bytes, and the first one is 00100111, or 0x27.
  out.coded.assign((bits.size() + 7) / 8, 0);
  for (std::size_t i = 0; i < bits.size(); ++i)
    if (bits[i] == '1') out.coded[i / 8] = static_cast<std::uint8_t>(out.coded[i / 8] | (0x80u >> (i % 8)));
  return out;
}

BitmapHandle MakeBlack(std::int32_t width, std::int32_t height) {
  BitmapHandle b = Allocated(width, height);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) Set(b, x, y);
  return b;
}

BitmapHandle ReadSample(const std::string& name) {
  const g4::testing::Image page = g4::testing::ReadPbm(std::string(CALS_SAMPLES_DIR) + "/" + name);
  BitmapHandle b = Allocated(static_cast<std::int32_t>(page.width), static_cast<std::int32_t>(page.height));
  // Rows are copied one at a time because the two images may space them differently; a bitmap row
  // must have room for page.stride bytes.
  for (std::uint32_t y = 0; y < page.height; ++y)
    std::memcpy(b.Row(static_cast<std::int32_t>(y)), page.pixels.data() + y * page.stride, page.stride);
  return b;
}

// Returns the index of the first differing row, -1 when all rows agree, and -2 when the sizes
// differ or either bitmap has no pixels.
std::int64_t FirstDifferentRow(const BitmapHandle& a, const BitmapHandle& b) {
  if (a.Width != b.Width || a.Height != b.Height || !a.HasPixels() || !b.HasPixels()) return -2;
  // Whole bytes are compared, so the unused bits after the last pixel count too: a width of 517
  // gives 65 bytes, the last with 3 such bits.
  const std::size_t bytes = (static_cast<std::size_t>(a.Width) + 7) / 8;
  for (std::int32_t y = 0; y < a.Height; ++y)
    if (std::memcmp(a.Row(y), b.Row(y), bytes) != 0) return y;
  return -1;
}

LOADINFO LoadInfo(std::int32_t width, std::int32_t height, std::uint32_t offset) {
  LOADINFO info;
  info.Format = 70;
  info.BitsPerPixel = 1;
  info.Width = width;
  info.Height = height;
  info.XResolution = 300;
  info.Offset = offset;
  return info;
}

void ProgressRecorder::Expect(const Object* user, const std::vector<std::int32_t>& linesDone,
                              std::int32_t total) const {
  // Ends the check when the counts differ, so the loop cannot index past linesDone.
  ASSERT_EQ(reports_.size(), linesDone.size());
  for (std::size_t i = 0; i < reports_.size(); ++i) {
    SCOPED_TRACE(i);
    // The user object is compared by address: the very object given to the coder has to come back
    // with each report.
    EXPECT_EQ(reports_[i].user, user);
    EXPECT_EQ(reports_[i].done, linesDone[i]);
    EXPECT_EQ(reports_[i].total, total);
  }
}

}  // namespace fax_test
