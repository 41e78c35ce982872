// The band-parallel zlib stream and the PNG around it: inflated back exactly, on any thread count, band layout and filter.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spng.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "tests/support/scratch_path.h"
#include "tests/tools/bitmap_fixtures.h"
#include "tests/tools/cli_fixture.h"
#include "tools/band_deflate.h"
#include "tools/file_bytes.h"
#include "tools/png_io.h"

namespace {
using namespace cals_test;

// Scanline bytes that differ from row to row but repeat from far back, so
// that matches reach across band boundaries into the dictionary.
std::uint8_t ScanlineByte(std::uint32_t row, std::size_t i) {
  return static_cast<std::uint8_t>((row % 37) * 7 + i * 13 + (i % 5 == 0 ? row : 0));
}

std::vector<std::uint8_t> Inflated(const std::vector<std::uint8_t>& stream, std::size_t expected) {
  std::vector<std::uint8_t> out(expected + 1);
  uLongf size = static_cast<uLongf>(out.size());
  // uncompress checks the zlib header and the Adler-32 at the end.
  EXPECT_EQ(uncompress(out.data(), &size, stream.data(), static_cast<uLong>(stream.size())), Z_OK);
  out.resize(size);
  return out;
}

TEST(BandDeflate, StreamInflatesToTheScanlinesOnAnyLayout) {
  struct Case {
    std::uint32_t rows;
    std::size_t scanline;
    unsigned threads;
  };
  const Case cases[] = {
      {1, 1, 1},        // one byte
      {3300, 325, 1},   // a 300 dpi page on one thread: one band
      {3300, 325, 15},  // the same on fifteen: several
      {2600, 1701, 1},  // more than 4 MiB on one thread: two bands
      {2000, 1701, 8},  // the drawing's rows: dictionaries within one band before
      {5000, 7, 4},     // short rows: the dictionary spans many earlier bands
      {12, 200000, 3},  // wide rows: one row per band at most
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " rows of " << c.scanline << " on " << c.threads);
    std::vector<std::uint8_t> stream;
    std::size_t pieces = 0;
    cals_tool::DeflateScanlines(
        c.rows, c.scanline,
        [&](std::uint32_t row, std::uint8_t* out) {
          for (std::size_t i = 0; i < c.scanline; ++i) out[i] = ScanlineByte(row, i);
        },
        [&](const std::uint8_t* data, std::size_t size) {
          stream.insert(stream.end(), data, data + size);
          ++pieces;
        },
        c.threads);
    std::vector<std::uint8_t> expected(std::size_t{c.rows} * c.scanline);
    for (std::uint32_t row = 0; row < c.rows; ++row)
      for (std::size_t i = 0; i < c.scanline; ++i) expected[row * c.scanline + i] = ScanlineByte(row, i);
    EXPECT_TRUE(Inflated(stream, expected.size()) == expected);
    EXPECT_GE(pieces, 3u) << "header, bands, check";
  }
}

// One stream against the bands' sizes: priming with the dictionary keeps
// the split stream within a per cent of a single deflate.
TEST(BandDeflate, BandsCostLittleOverOneDeflate) {
  const std::uint32_t rows = 3300;
  const std::size_t scanline = 325;
  std::vector<std::uint8_t> lines(rows * scanline);
  for (std::uint32_t row = 0; row < rows; ++row)
    for (std::size_t i = 0; i < scanline; ++i) lines[row * scanline + i] = ScanlineByte(row, i);
  uLongf single = compressBound(static_cast<uLong>(lines.size()));
  std::vector<std::uint8_t> one(single);
  ASSERT_EQ(compress2(one.data(), &single, lines.data(), static_cast<uLong>(lines.size()), 6), Z_OK);
  std::size_t split = 0;
  cals_tool::DeflateScanlines(
      rows, scanline, [&](std::uint32_t row, std::uint8_t* out) { std::copy_n(&lines[row * scanline], scanline, out); },
      [&](const std::uint8_t*, std::size_t size) { split += size; }, 15);
  EXPECT_LE(split, single + single / 100 + 64);
}

// A page of a few bands' worth on many threads: one band a thread, cut
// equal, so that no thread is left coding a second band (or a short one
// beside full ones) while the others wait.
TEST(BandDeflate, ASmallPageIsCutIntoEqualBandsOneAThread) {
  const std::uint32_t rows = 3300;
  const std::size_t scanline = 325;  // 1.07 MB: six bands of 160 KiB and a half
  std::vector<std::size_t> pieces;
  cals_tool::DeflateScanlines(
      rows, scanline,
      [&](std::uint32_t row, std::uint8_t* out) {
        for (std::size_t i = 0; i < scanline; ++i) out[i] = ScanlineByte(row, i);
      },
      [&](const std::uint8_t*, std::size_t size) { pieces.push_back(size); }, 15);
  ASSERT_EQ(pieces.size(), 2u + 6u) << "header, six bands, check";
  const auto [smallest, largest] = std::minmax_element(pieces.begin() + 1, pieces.end() - 1);
  EXPECT_GE(*smallest * 10, *largest * 9) << "bands of like size";
}

TEST(BandDeflate, WhatTheEmitterThrowsPassesOut) {
  int calls = 0;
  EXPECT_THROW(cals_tool::DeflateScanlines(
                   4000, 300, [](std::uint32_t, std::uint8_t* out) { std::fill_n(out, 300, 1); },
                   [&](const std::uint8_t*, std::size_t) {
                     if (++calls == 3) throw std::runtime_error("disk full");
                   },
                   6),
               std::runtime_error);
  EXPECT_EQ(calls, 3) << "no piece after the failing one";
}

// The PNG as libspng reads it back: the same pixels (odd width, so the
// last byte is partial) and the resolution.
TEST(PngWriter, ReadsBackAsTheBitmapWithItsResolution) {
  for (const auto& [width, height] : {std::pair{1, 1}, std::pair{301, 203}, std::pair{2592, 700}}) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    BitmapHandle page = RandomBitmap(width, height, 9);
    page.XResolution = page.YResolution = 300;
    const std::string path = cals_test::ScratchPath("png-writer-test", ".png");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    cals_tool::WritePng(fd, page, path, 0);
    ::close(fd);
    cals_tool::DecodedImage back = cals_tool::DecodePng(path, std::nullopt);
    std::filesystem::remove(path);
    EXPECT_EQ(back.kind, "1-bit PNG");
    EXPECT_EQ(back.xDpi, 300);
    EXPECT_EQ(back.yDpi, 300);
    EXPECT_EQ(FirstDifference(back.bitmap, page), -1);
  }
}

// The file WritePng makes of `page` on `threads` threads.
std::string PngFile(const BitmapHandle& page, unsigned threads) {
  const std::string path = cals_test::ScratchPath("png-writer-filters", ".png");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  EXPECT_GE(fd, 0);
  cals_tool::WritePng(fd, page, path, threads);
  ::close(fd);
  std::string bytes = Slurp(path);
  std::filesystem::remove(path);
  return bytes;
}

// Each row as libspng unfilters it, in the file's own 1-bit format, against
// the bitmap's row inverted (PNG gray stores black as 0) with the bits past
// the width white: -1, or the first row that differs.
long FirstRowLibspngReadsOtherwise(const std::string& png, const BitmapHandle& page) {
  const std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(0), spng_ctx_free);
  if (spng_set_png_buffer(ctx.get(), png.data(), png.size()) != 0) return -2;
  std::size_t size = 0;
  if (spng_decoded_image_size(ctx.get(), SPNG_FMT_PNG, &size) != 0) return -2;
  std::vector<std::uint8_t> rows(size);
  if (spng_decode_image(ctx.get(), rows.data(), size, SPNG_FMT_PNG, 0) != 0) return -2;
  const std::size_t rowBytes = (static_cast<std::size_t>(page.Width) + 7) / 8;
  if (size != rowBytes * static_cast<std::size_t>(page.Height)) return -2;
  const int spare = static_cast<int>(rowBytes * 8 - static_cast<std::size_t>(page.Width));
  for (int y = 0; y < page.Height; ++y)
    for (std::size_t i = 0; i < rowBytes; ++i) {
      std::uint8_t expected = static_cast<std::uint8_t>(~page.Row(y)[i]);
      if (i + 1 == rowBytes) expected |= static_cast<std::uint8_t>((1u << spare) - 1);
      if (rows[static_cast<std::size_t>(y) * rowBytes + i] != expected) return y;
    }
  return -1;
}

// Pages whose rows take each filter and change between them: rules carried
// down (Up), strokes that start and stop (None after Up and back), blank
// runs, noise; odd widths, so that the padding bits of the last byte, set
// in every third row of the bitmap here, must not leak into the Up difference.
TEST(PngWriter, LibspngUnfiltersEveryRowOfMixedPages) {
  for (const int width : {1, 13, 301, 2592}) {
    BitmapHandle page = RandomBitmap(width, 900, 3);
    for (int y = 0; y < 900; ++y) {
      const int kind = (y / 60) % 4;  // 0: noise, 1: rules, 2: blank, 3: strokes
      for (int x = 0; x < width; ++x)
        if (kind == 1) SetPixel(page, x, y, x % 37 == 0 || y % 50 == 0);
        else if (kind == 2) SetPixel(page, x, y, false);
        else if (kind == 3) SetPixel(page, x, y, (x / 5 + y / 7) % 3 == 0 && (x + y) % 11 != 0);
      if (y % 3 == 0) page.Row(y)[(width + 7) / 8 - 1] |= static_cast<std::uint8_t>(0xFF >> (width % 8 == 0 ? 8 : width % 8));
    }
    for (const unsigned threads : {1u, 15u}) {
      SCOPED_TRACE(testing::Message() << width << " wide on " << threads << " threads");
      EXPECT_EQ(FirstRowLibspngReadsOtherwise(PngFile(page, threads), page), -1);
    }
  }
}

// The bundled text pages and the drawing, as cals writes them to PNG (in
// bands on every core, and on the one thread a batch gives each file): no
// more than 5 % over GraphicsMagick's PNG of the same page.
TEST_F(CalsCli, BundledPagesToPngWithinFivePerCentOfGraphicsMagick) {
  const std::string gm = FindProgram("gm");
  ASSERT_FALSE(gm.empty()) << "gm is not installed (scripts/bootstrap installs it)";
  for (const char* name : {"text200", "text300", "drawing400"}) {
    const std::string source = std::string(CALS_SAMPLES_DIR) + "/" + name + ".cal";
    const std::string peer = work + "/" + name + "-gm.png";
    ASSERT_EQ(RunProgram({gm, "convert", source, peer}).exitCode, 0);
    const auto limit = std::filesystem::file_size(peer) * 105 / 100;
    ASSERT_EQ(Cals({"convert", source, work + "/" + name + ".png"}).exitCode, 0);
    EXPECT_LE(std::filesystem::file_size(work + "/" + name + ".png"), limit) << name << " on every core";
    const std::string batch = work + "/" + name + "-batch";
    std::filesystem::create_directory(batch);
    ASSERT_EQ(Cals({"convert", "--format", "png", "-o", batch, "-j", "1", source}).exitCode, 0);
    EXPECT_LE(std::filesystem::file_size(batch + "/" + name + ".png"), limit) << name << " in a batch";
  }
}

}  // namespace
