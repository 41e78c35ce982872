// 1-bit PNG rows inflated whole: every filter type on any width, and each fault refused so that libspng decides.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/page_advice.h"
#include "tests/support/scratch_path.h"
#include "tests/tools/bitmap_fixtures.h"
#include "tools/png_io.h"
#include "tools/png_whole_rows.h"
#include "tools/tool_error.h"

namespace {
using namespace cals_test;

using Bytes = std::vector<std::uint8_t>;

void Put32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void PutChunk(Bytes& out, const char* type, const Bytes& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  Put32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

std::uint8_t Predicted(int filter, int a, int b, int c) {
  switch (filter) {
    case 1: return static_cast<std::uint8_t>(a);
    case 2: return static_cast<std::uint8_t>(b);
    case 3: return static_cast<std::uint8_t>((a + b) / 2);
    case 4: {
      const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
      return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
    }
    default: return 0;
  }
}

// The scanlines of `page` as PNG stores them (0 is black), row y filtered
// with filterOf(y).
Bytes Scanlines(const BitmapHandle& page, const std::function<int(int)>& filterOf) {
  const std::size_t rowBytes = (static_cast<std::size_t>(page.Width) + 7) / 8;
  Bytes out, previous(rowBytes, 0);
  for (int y = 0; y < page.Height; ++y) {
    Bytes row(rowBytes);
    for (std::size_t i = 0; i < rowBytes; ++i) row[i] = static_cast<std::uint8_t>(~page.Row(y)[i]);
    const int filter = filterOf(y);
    out.push_back(static_cast<std::uint8_t>(filter));
    for (std::size_t i = 0; i < rowBytes; ++i) {
      const int a = i == 0 ? 0 : row[i - 1], b = previous[i], c = i == 0 ? 0 : previous[i - 1];
      out.push_back(static_cast<std::uint8_t>(row[i] - Predicted(filter, a, b, c)));
    }
    previous = row;
  }
  return out;
}

Bytes Deflated(const Bytes& scanlines) {
  Bytes z(compressBound(static_cast<uLong>(scanlines.size())));
  uLongf size = static_cast<uLongf>(z.size());
  EXPECT_EQ(compress2(z.data(), &size, scanlines.data(), static_cast<uLong>(scanlines.size()), 9), Z_OK);
  z.resize(size);
  return z;
}

// A 1-bit grayscale PNG of `width` x `height` whose zlib stream is split
// over `idatChunks` IDAT chunks.
Bytes PngFile(std::uint32_t width, std::uint32_t height, const Bytes& stream, int idatChunks) {
  Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  Put32(ihdr, width);
  Put32(ihdr, height);
  ihdr.insert(ihdr.end(), {1, 0, 0, 0, 0});  // depth 1, gray, deflate, adaptive filters, no interlace
  PutChunk(file, "IHDR", ihdr);
  const std::size_t piece = stream.size() / static_cast<std::size_t>(idatChunks) + 1;
  for (std::size_t at = 0; at < stream.size(); at += piece)
    PutChunk(file, "IDAT", Bytes(stream.begin() + static_cast<long>(at),
                                 stream.begin() + static_cast<long>(std::min(stream.size(), at + piece))));
  PutChunk(file, "IEND", {});
  return file;
}

// Decoded from a copy of `file` (the IDAT data is gathered inside it) into
// a bitmap with the work room the decoder asks for.
BitmapHandle Decoded(const Bytes& file, int width, int height, bool& decoded) {
  BitmapHandle out;
  EXPECT_EQ(out.Allocate(width, height, 1, cals_tool::WholeRowsWorkBytes(width, height)), 1);
  Bytes copy = file;
  decoded = cals_tool::DecodeWholeRows(copy, out);
  return out;
}

int Mixed(int y) { return y % 5; }

// Widths whose rows' padding is 0 bytes (64, 2592), 1 (24, 2584), 2 (13,
// 301, 2570) and 3 (1, 2561): the scanlines move top down or bottom up, and
// the padding after each row's bytes is zero again.
TEST(PngWholeRows, UnfiltersEveryFilterTypeOnAnyWidth) {
  for (int width : {1, 13, 24, 64, 301, 2561, 2570, 2584, 2592})
    for (int filter : {0, 1, 2, 3, 4, -1})
      for (int chunks : {1, 3}) {
        SCOPED_TRACE(testing::Message() << "width " << width << ", filter " << filter << ", IDAT chunks " << chunks);
        const BitmapHandle page = RandomBitmap(width, 37, static_cast<std::uint32_t>(width + filter));
        const auto filterOf = filter < 0 ? std::function<int(int)>(Mixed) : [filter](int) { return filter; };
        const Bytes file = PngFile(static_cast<std::uint32_t>(width), 37, Deflated(Scanlines(page, filterOf)), chunks);
        bool decoded = false;
        const BitmapHandle out = Decoded(file, width, 37, decoded);
        EXPECT_TRUE(decoded);
        EXPECT_EQ(FirstDifference(out, page), -1);
        const std::size_t rowBytes = (static_cast<std::size_t>(width) + 7) / 8;
        for (int y = 0; y < out.Height; ++y)
          ASSERT_TRUE(std::all_of(out.Row(y) + rowBytes, out.Row(y) + out.Stride(), [](std::uint8_t b) { return b == 0; }))
              << "padding of row " << y;
      }
}

// Each fault makes the whole-stream decoder give up, so that libspng reads
// the file and its verdict (and message) is the one the caller sees.
TEST(PngWholeRows, RefusesEveryFaultOfTheStream) {
  const BitmapHandle page = RandomBitmap(301, 40, 3);
  const Bytes scanlines = Scanlines(page, Mixed);
  const Bytes good = PngFile(301, 40, Deflated(scanlines), 2);
  const std::size_t firstIdatData = 8 + 25 + 8;  // signature, IHDR chunk, the IDAT's length and type
  struct Case {
    const char* fault;
    std::function<Bytes()> file;
    int height;
  };
  const Case cases[] = {
      {"an IDAT byte changed (CRC)", [&] { Bytes f = good; f[firstIdatData + 5] ^= 0x10; return f; }, 40},
      {"the file cut inside an IDAT", [&] { return Bytes(good.begin(), good.begin() + firstIdatData + 20); }, 40},
      {"no IDAT", [&] { return PngFile(301, 40, {}, 1); }, 40},
      {"a row fewer than the header", [&] { return good; }, 41},
      {"a row more than the header", [&] { return good; }, 39},
      {"filter type 5", [&] { Bytes s = scanlines; s[0] = 5; return PngFile(301, 40, Deflated(s), 1); }, 40},
      {"a wrong Adler-32",
       [&] {
         Bytes z = Deflated(scanlines);
         z.back() ^= 1;
         return PngFile(301, 40, z, 1);
       },
       40},
      {"no zlib header",
       [&] {
         Bytes z = Deflated(scanlines);
         z[0] = 0x79;
         return PngFile(301, 40, z, 1);
       },
       40},
      {"not a PNG signature", [&] { Bytes f = good; f[1] = 'Q'; return f; }, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    bool decoded = true;
    const BitmapHandle out = Decoded(c.file(), 301, c.height, decoded);
    EXPECT_FALSE(decoded);
    // libspng writes each row's bytes anew, not the padding: all white.
    EXPECT_TRUE(std::all_of(out.Pixels(), out.Pixels() + out.SizeBytes(), [](std::uint8_t b) { return b == 0; }));
  }
}

// A mapped page is made present before the inflate only as far as its
// stream can reach (1032 bytes a byte), and a refused one whitened no
// further: a file of one white row's data that claims 16384 x 1024 leaves
// the rest of the 2 MiB untouched. On a thread of its own, whose kept pixel block
// (cleared whole when reused) none reuses.
TEST(PngWholeRows, AShortStreamTakesNoMemoryPastItsReach) {
  std::thread([] {
    BitmapHandle row;  // white: a stream of a few dozen bytes
    ASSERT_EQ(row.Allocate(16384, 1), 1);
    const Bytes file = PngFile(16384, 1024, Deflated(Scanlines(row, Mixed)), 1);
    bool decoded = true;
    const BitmapHandle out = Decoded(file, 16384, 1024, decoded);
    EXPECT_FALSE(decoded);
    EXPECT_EQ(page_advice::ResidentPages(out.Row(512), out.Row(1023) + out.Stride()), 0u);
  }).join();
}

// Without the work room the scanlines need, the decoder leaves the page to
// libspng instead of writing past the storage.
TEST(PngWholeRows, ABitmapWithoutWorkRoomIsLeftToTheStream) {
  const BitmapHandle page = RandomBitmap(64, 37, 5);
  Bytes file = PngFile(64, 37, Deflated(Scanlines(page, Mixed)), 1);
  BitmapHandle out;
  ASSERT_EQ(out.Allocate(64, 37, 1, cals_tool::WholeRowsWorkBytes(64, 37) - 1), 1);
  EXPECT_FALSE(cals_tool::DecodeWholeRows(file, out));
}

// The file and the work room are what a page decoded whole holds besides
// its bitmap; past the bound it is left to the streaming decoder.
TEST(PngWholeRows, LargeFilesAreLeftToTheStream) {
  EXPECT_EQ(cals_tool::WholeRowsBytes(2592, 3300, 151000), 151000u + 3300u);  // one filter byte a row
  EXPECT_EQ(cals_tool::WholeRowsBytes(2570, 3300, 151000), 151000u) << "the rows' padding takes the filter bytes";
  EXPECT_EQ(cals_tool::WholeRowsBytes(13600, 8800, 334000), 334000u + 8800u);  // the bundled drawing
  EXPECT_EQ(cals_tool::WholeRowsBytes(2592, 3300, 5u << 20), 0u) << "a 5 MiB file";
  EXPECT_EQ(cals_tool::WholeRowsBytes(32, 5000000, 1000), 0u) << "5 MB of filter bytes";
}

// Through the reader: a damaged IDAT still fails with libspng's message.
TEST(PngWholeRows, DamagedDataFailsWithTheDecodersMessage) {
  const BitmapHandle page = RandomBitmap(301, 40, 4);
  Bytes file = PngFile(301, 40, Deflated(Scanlines(page, Mixed)), 1);
  file[8 + 25 + 8 + 5] ^= 0x10;
  const std::string path = cals_test::ScratchPath("png-whole-rows-test", ".png");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<long>(file.size()));
  try {
    cals_tool::DecodePng(path, std::nullopt);
    ADD_FAILURE() << "a damaged IDAT was read";
  } catch (const cals_tool::ToolError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("PNG data: ", 0), 0u) << e.what();
  }
  std::filesystem::remove(path);
}

}  // namespace
