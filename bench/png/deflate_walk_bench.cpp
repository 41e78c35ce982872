// deflate-walk-bench SAMPLES_DIR: finding each band's last deflate block, our walker against zlib's inflate.
// SPDX-License-Identifier: MIT
//
// Each bundled page (*.pbm.gz) is filtered as the PNG writer does and cut
// into six bands, as a 300 dpi page is on six threads or more; each band is
// deflated by libdeflate at the writer's level. Then, in interleaved rounds,
// both find every band's last block; the median time of each counts. Both
// must agree on every band.
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "bench/common/median.h"
#include "faxcoder/g4/testing/pbm.h"
#include "fuzz/common/zlib_block_bounds.h"
#include "tools/band_deflate.h"
#include "tools/deflate_blocks.h"
#include "tools/png_scanline.h"

namespace {

using cals_bench::Median;

using Bytes = std::vector<std::uint8_t>;
constexpr int kRounds = 41;
constexpr unsigned kBands = 6;

// The compressor comes from libdeflate's allocator, so unique_ptr has to hand it back through
// libdeflate rather than call delete.
struct CompressorFree {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

}  // namespace

int main(int argc, char** argv) {
  const std::string samples = argc > 1 ? argv[1] : "samples";
  std::vector<std::filesystem::path> pages;
  std::error_code error;
  // With an error code the iterator does not throw on a missing folder: it starts at the end, the
  // loop is skipped and the error is reported below.
  for (const auto& entry : std::filesystem::directory_iterator(samples, error))
    if (entry.path().string().ends_with(".pbm.gz")) pages.push_back(entry.path());
  if (error || pages.empty()) {
    std::printf("%s: no *.pbm.gz pages (%s)\n", samples.c_str(), error ? error.message().c_str() : "none there");
    return 1;
  }
  // Directory order is unspecified; sorting gives the same report order on each run.
  std::sort(pages.begin(), pages.end());
  const std::unique_ptr<libdeflate_compressor, CompressorFree> owned(
      libdeflate_alloc_compressor(cals_tool::kScanlineDeflateLevel));
  libdeflate_compressor* const compressor = owned.get();
  int status = 0;
  for (const auto& page : pages) {
    g4::testing::Image image;
    try {
      image = g4::testing::ReadPbm(page.string());
    } catch (const std::exception& e) {
      std::printf("%s: %s\n", page.filename().c_str(), e.what());
      status = 1;
      // An unreadable page does not stop the rest, but the exit status still becomes 1.
      continue;
    }
    const std::uint32_t width = image.width, height = image.height;
    // A PNG scanline is one filter-type byte longer than its row of pixels.
    const std::size_t rowBytes = image.stride, scanline = rowBytes + 1;
    const std::uint8_t* const rows = image.pixels.data();
    // Keeps only the bits inside the width in a row's last byte. For width 1723 the remainder is
    // 3, and 0xFF00 >> 3 is 0x1FE0, cut to 0xE0: the top three bits.
    const auto mask = static_cast<std::uint8_t>(width % 8 == 0 ? 0xFF : 0xFF00 >> (width % 8));
    Bytes lines(scanline * height);
    for (std::uint32_t y = 0; y < height; ++y)
      cals_tool::FillScanline(rows + y * rowBytes, y > 0 ? rows + (y - 1) * rowBytes : nullptr, rowBytes, mask,
                              lines.data() + y * scanline);
    std::vector<Bytes> bands;
    // Rounded up, so the last band may be shorter: 2200 rows give five bands of 367 and one of
    // 365. Very low pages can yield fewer than six bands, as 8 rows make four bands of 2.
    const std::uint32_t bandRows = (height + kBands - 1) / kBands;
    for (std::uint32_t first = 0; first < height; first += bandRows) {
      const std::size_t length = std::size_t{std::min(bandRows, height - first)} * scanline;
      // libdeflate returns 0 when the output does not fit; the bound rules that out, and the
      // resize then trims the buffer to the bytes written.
      Bytes coded(libdeflate_deflate_compress_bound(compressor, length));
      coded.resize(
          libdeflate_deflate_compress(compressor, lines.data() + first * scanline, length, coded.data(), coded.size()));
      bands.push_back(std::move(coded));
    }
    // Checked once before the timing, so the comparison costs neither side anything. Both must
    // find a block, and both its first bit and its end must match.
    bool agree = true;
    for (const Bytes& band : bands) {
      const auto found = cals_tool::FindLastDeflateBlock(band.data(), band.size());
      const auto expected = cals_fuzz::ZlibBlockBounds(band.data(), band.size());
      agree = agree && found && expected && found->lastBlockBit == expected->lastBlockBit &&
              found->endBit == expected->endBit;
    }
    std::vector<double> ours, zlibs;
    std::size_t sink = 0;  // keeps the results used
    for (int round = 0; round < kRounds; ++round) {
      // Both sides run in every round, so a change in the machine's speed affects them alike. One
      // sample covers all bands of the page.
      for (const bool walker : {true, false}) {
        const auto t0 = std::chrono::steady_clock::now();
        for (const Bytes& band : bands) {
          const auto found = walker ? cals_tool::FindLastDeflateBlock(band.data(), band.size())
                                    : cals_fuzz::ZlibBlockBounds(band.data(), band.size());
          sink += found ? found->endBit : 0;
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        (walker ? ours : zlibs).push_back(ms);
      }
    }
    // A zero sum means no end was found in any round, which also catches a page without bands.
    if (sink == 0) agree = false;
    // The KB figure is a full band before compression, filter bytes included, in units of 1000
    // bytes: 367 scanlines of 217 bytes print as 79. A ratio above 1 means the walker is faster;
    // speed never affects the exit status.
    std::printf("%-22s %u bands of %zu KB: walker %.3f ms, zlib inflate %.3f ms (%.2fx)%s\n", page.filename().c_str(),
                static_cast<unsigned>(bands.size()), bandRows * scanline / 1000, Median(ours), Median(zlibs),
                Median(zlibs) / Median(ours), agree ? "" : "  BOUNDS DIFFER");
    if (!agree) status = 1;
  }
  return status;
}
