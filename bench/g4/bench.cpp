// g4-bench [PBM file or folder]...: times our T.6 decode and encode per page
// against libtiff's Group 4 coder (in-memory TIFFs), MuPDF's fax filters
// (in process) and Ghostscript's (one gs run per page, fax_filters.ps), all
// single-threaded. The in-process coders run in interleaved rounds, so that
// a slow spell of the machine hits all of them; each figure is a median of
// the thread's CPU time (the machine is shared: time spent preempted does
// not count, as in gs's usertime).
// The last two lines give the smallest ratios over the pages: decode and
// encode against libtiff, then encode against the fastest peer.
// SPDX-License-Identifier: MIT
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "bench/g4/ghostscript.h"
#include "bench/g4/mupdf_fax.h"
#include "bench/g4/pages.h"
#include "faxcoder/g4/g4.h"
#include "faxcoder/g4/testing/tiff_g4.h"

namespace {

using Clock = std::chrono::steady_clock;
using g4bench::Page;

// Rounds per page: at least kMinRounds, more while the page has taken less
// than kPageSeconds, at most kMaxRounds.
constexpr int kMinRounds = 9;
constexpr int kMaxRounds = 301;
constexpr double kPageSeconds = 0.6;

enum Coder { kOurs, kLibtiff, kMupdf, kGhostscript, kCoders };
constexpr const char* kCoderNames[kCoders] = {"ours", "libtiff", "mupdf", "gs"};
enum Direction { kDecode, kEncode, kDirections };
constexpr const char* kDirectionNames[kDirections] = {"decode", "encode"};

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

template <typename F>
double Seconds(F&& f) {
  const double t0 = ThreadSeconds();
  f();
  return ThreadSeconds() - t0;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Seconds per page for each coder and direction.
struct PageTimes {
  double t[kDirections][kCoders];

  double Ratio(Direction d, Coder peer) const { return t[d][peer] / t[d][kOurs]; }
  double FastestPeerRatio(Direction d) const {
    return std::min({Ratio(d, kLibtiff), Ratio(d, kMupdf), Ratio(d, kGhostscript)});
  }
};

struct Failure : std::exception {
  explicit Failure(std::string m) : message(std::move(m)) {}
  const char* what() const noexcept override { return message.c_str(); }
  std::string message;
};

PageTimes TimePage(const Page& page, g4bench::MupdfFax& mupdf, const std::string& psProgram) {
  const g4::testing::Image& img = page.image;
  std::vector<std::uint8_t> inverted(img.pixels);
  for (std::uint8_t& b : inverted) b = static_cast<std::uint8_t>(~b);
  if (img.width % 8 != 0)  // MuPDF's padding bits are its white, 1
    for (std::uint32_t y = 0; y < img.height; ++y) inverted[y * img.stride + img.stride - 1] |= 0xFF >> (img.width % 8);

  std::vector<std::uint8_t> ours, tiff, mupdfCoded;
  std::vector<std::uint8_t> oursOut(img.pixels.size()), tiffOut(img.pixels.size()), mupdfOut(img.pixels.size());
  g4::DecodeResult decoded;
  bool tiffOk = true;
  bool mupdfDecodeOk = true;
  bool mupdfEncodeOk = true;

  std::vector<double> s[kDirections][kCoders - 1];
  const auto t0 = Clock::now();
  for (int round = 0; round < kMaxRounds; ++round) {
    if (round >= kMinRounds && std::chrono::duration<double>(Clock::now() - t0).count() > kPageSeconds) break;
    s[kEncode][kOurs].push_back(Seconds([&] {
      ours.clear();
      g4::Encode(img.pixels.data(), img.stride, img.width, img.height, img.width, img.height, false, ours);
    }));
    s[kEncode][kLibtiff].push_back(
        Seconds([&] { tiff = g4::testing::TiffWriteG4(img.pixels.data(), img.width, img.height); }));
    s[kEncode][kMupdf].push_back(
        Seconds([&] { mupdfEncodeOk = mupdf.Encode(inverted, img.width, img.height, mupdfCoded) && mupdfEncodeOk; }));
    s[kDecode][kOurs].push_back(Seconds([&] {
      decoded = g4::Decode(ours.data(), ours.size(), img.width, img.height, oursOut.data(), img.stride, img.width);
    }));
    s[kDecode][kLibtiff].push_back(Seconds([&] { tiffOk = g4::testing::TiffReadG4(tiff, tiffOut) && tiffOk; }));
    s[kDecode][kMupdf].push_back(
        Seconds([&] { mupdfDecodeOk = mupdf.Decode(ours, img.width, img.height, mupdfOut) && mupdfDecodeOk; }));
  }

  // Every coder's result checked once: the decoders' against the page, the
  // encoders' by decoding them with ours.
  const auto decodesToPage = [&](const std::vector<std::uint8_t>& coded) {
    std::vector<std::uint8_t> check(img.pixels.size());
    const g4::DecodeResult r =
        g4::Decode(coded.data(), coded.size(), img.width, img.height, check.data(), img.stride, img.width);
    return r.error == g4::Error::None && check == img.pixels;
  };
  if (decoded.error != g4::Error::None || oursOut != img.pixels) throw Failure("our decoder gave other pixels");
  if (!tiffOk || tiffOut != img.pixels) throw Failure("libtiff's decoder gave other pixels");
  if (!mupdfDecodeOk || mupdfOut != img.pixels) throw Failure("MuPDF's decoder gave other pixels");
  if (!decodesToPage(g4::testing::TiffRawStrip(tiff)))
    throw Failure("libtiff's coded data does not decode to the page");
  if (!mupdfEncodeOk || !decodesToPage(mupdfCoded)) throw Failure("MuPDF's coded data does not decode to the page");

  PageTimes times{};
  for (int d = 0; d < kDirections; ++d)
    for (int c = 0; c < kGhostscript; ++c) times.t[d][c] = Median(s[d][c]);
  const g4bench::GhostscriptTimes gs = g4bench::TimeGhostscript(psProgram, img, ours);
  times.t[kDecode][kGhostscript] = gs.decode;
  times.t[kEncode][kGhostscript] = gs.encode;
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Page> pages;
  try {
    pages = argc > 1 ? g4bench::PagesFromArguments({argv + 1, argv + argc}) : g4bench::BundledPages(CALS_SAMPLES_DIR);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "g4-bench: %s\n", e.what());
    return 1;
  }
  if (pages.empty()) {
    std::fprintf(stderr, "g4-bench: no pages\n");
    return 1;
  }

  std::printf("%-16s %-12s %-6s %9s %9s %9s %9s %10s %8s\n", "page", "size", "", "ours ms", "libtiff", "mupdf", "gs",
              "x libtiff", "x peers");
  double worstLibtiff[kDirections] = {1e30, 1e30};
  double worstPeerEncode = 1e30;
  g4bench::MupdfFax mupdf;
  for (const Page& page : pages) {
    PageTimes times;
    try {
      times = TimePage(page, mupdf, G4_BENCH_PS_PROGRAM);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "g4-bench: %s: %s\n", page.name.c_str(), e.what());
      return 1;
    }
    const std::string size = std::to_string(page.image.width) + "x" + std::to_string(page.image.height);
    for (int d = 0; d < kDirections; ++d) {
      const Direction dir = static_cast<Direction>(d);
      std::printf("%-16s %-12s %-6s", page.name.c_str(), size.c_str(), kDirectionNames[d]);
      for (int c = 0; c < kCoders; ++c) std::printf(" %9.3f", times.t[d][c] * 1e3);
      std::printf(" %9.2fx %7.2fx\n", times.Ratio(dir, kLibtiff), times.FastestPeerRatio(dir));
      worstLibtiff[d] = std::min(worstLibtiff[d], times.Ratio(dir, kLibtiff));
      if (dir == kEncode) worstPeerEncode = std::min(worstPeerEncode, times.FastestPeerRatio(dir));
    }
    std::fflush(stdout);
  }
  std::printf("decode %.2fx libtiff, encode %.2fx libtiff\n", worstLibtiff[kDecode], worstLibtiff[kEncode]);
  std::printf("encode %.2fx fastest peer\n", worstPeerEncode);
  return 0;
}
