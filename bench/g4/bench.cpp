// Times our T.6 decode and encode against libtiff's Group 4 (in-memory TIFFs
// through TIFFReadEncodedStrip / TIFFWriteEncodedStrip) on the sample pages,
// single-threaded, best of several repetitions. Prints Mpixel/s and ratios;
// the last line gives the worst ratio of each direction over the pages.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "faxcoder/g4/g4.h"
#include "faxcoder/g4/testing/pbm.h"
#include "faxcoder/g4/testing/tiff_g4.h"

namespace {

using Clock = std::chrono::steady_clock;

// Best time of one call to f, in seconds: at least 3 runs, more while the
// total stays under half a second (at most 50).
template <typename F>
double BestOf(F&& f) {
  double best = 1e30;
  double total = 0;
  for (int i = 0; i < 50 && (i < 3 || total < 0.5); ++i) {
    const auto t0 = Clock::now();
    f();
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    best = std::min(best, s);
    total += s;
  }
  return best;
}

struct Row {
  std::string image;
  std::string direction;
  double mpixels;
  double ours;     // seconds
  double libtiff;  // seconds
};

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : "samples";
  const char* pages[] = {"text200", "text300", "drawing400"};
  std::vector<Row> rows;
  bool mismatch = false;

  for (const char* page : pages) {
    g4::testing::Image img;
    try {
      img = g4::testing::ReadPbm(dir + "/" + page + ".pbm.gz");
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
    const double mpx = double(img.width) * img.height / 1e6;
    const std::string name = std::string(page) + " " + std::to_string(img.width) + "x" + std::to_string(img.height);

    std::vector<std::uint8_t> coded;
    const double ourEncode = BestOf([&] {
      coded.clear();
      g4::Encode(img.pixels.data(), img.stride, img.width, img.height, img.width, img.height, false, coded);
    });
    std::vector<std::uint8_t> tiff;
    const double tiffEncode = BestOf([&] { tiff = g4::testing::TiffWriteG4(img.pixels.data(), img.width, img.height); });

    std::vector<std::uint8_t> decoded(img.pixels.size());
    g4::DecodeResult r;
    const double ourDecode = BestOf([&] {
      r = g4::Decode(coded.data(), coded.size(), img.width, img.height, decoded.data(), img.stride, img.width);
    });
    std::vector<std::uint8_t> tiffDecoded;
    bool tiffOk = true;
    const double tiffDecode = BestOf([&] { tiffOk = g4::testing::TiffReadG4(tiff, tiffDecoded); });

    if (r.error != g4::Error::None || decoded != img.pixels || !tiffOk || tiffDecoded != img.pixels) {
      std::fprintf(stderr, "%s: decoded pixels differ from the page\n", page);
      mismatch = true;
    }
    rows.push_back({name, "decode", mpx, ourDecode, tiffDecode});
    rows.push_back({name, "encode", mpx, ourEncode, tiffEncode});
  }

  std::printf("%-24s %-8s %12s %14s %8s\n", "image", "", "ours Mpx/s", "libtiff Mpx/s", "ratio");
  double worst[2] = {1e30, 1e30};
  for (const Row& row : rows) {
    const double ratio = row.libtiff / row.ours;
    const int d = row.direction == "encode";
    worst[d] = std::min(worst[d], ratio);
    std::printf("%-24s %-8s %12.0f %14.0f %7.1fx\n", row.image.c_str(), row.direction.c_str(), row.mpixels / row.ours,
                row.mpixels / row.libtiff, ratio);
  }
  // Tiled runs (one thread, all cores) print their lines here, before the summary.
  std::printf("decode %.1fx libtiff, encode %.1fx libtiff\n", worst[0], worst[1]);
  return mismatch ? 1 : 0;
}
