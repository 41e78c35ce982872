// g4-bench [PBM file or folder]...: times our T.6 decode and encode per page
// against libtiff's Group 4 coder (in-memory TIFFs), MuPDF's fax filters
// (in process) and Ghostscript's (one gs process per page, fax_filters.ps,
// kept for the whole run), all single-threaded. The coders run in
// interleaved rounds, so that a slow spell of the machine hits all of them,
// in an order that turns every round, so that each follows each as often;
// each figure is a median of CPU time, the thread's here and the gs
// process's for gs (the machine is shared: time spent preempted does not
// count).
// The last two lines give the smallest ratios over the pages: decode and
// encode against libtiff, then encode against the fastest peer.
// SPDX-License-Identifier: MIT
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/median.h"
#include "bench/g4/cpu_pick.h"
#include "bench/g4/ghostscript.h"
#include "bench/g4/mupdf_fax.h"
#include "bench/g4/pages.h"
#include "bench/g4/thread_clock.h"
#include "faxcoder/g4/g4.h"
#include "faxcoder/g4/testing/tiff_g4.h"

namespace {

using cals_bench::Median;

using Clock = std::chrono::steady_clock;
using g4bench::Page;
using g4bench::ThreadSeconds;

// Each page is timed in kSpells spells, the pages one after the other in
// each, every spell on the CPU where our decoder runs fastest at its start
// (see cpu_pick.h): a spell slowed all the same, by a CPU that the host
// gives to other work meanwhile, then spoils a third of a page's rounds,
// which the medians pass over. Each spell starts with a round that is not
// counted, in which every coder brings its code, tables and buffers into the
// caches of that CPU and the allocator reaches its steady state; then at
// least kMinRounds rounds, more while the spell has taken less than
// kSpellSeconds, at most kMaxRounds; then kGsRounds rounds of the page's gs
// process, moved to the same CPU.
constexpr int kSpells = 3;
constexpr int kGsRounds = 2;
constexpr int kMinRounds = 3;
constexpr int kMaxRounds = 100;
constexpr double kSpellSeconds = 0.2;

enum Coder { kOurs, kLibtiff, kMupdf, kGhostscript, kCoders };
constexpr int kInProcess = kGhostscript;  // the coders timed in this process
enum Direction { kDecode, kEncode, kDirections };
constexpr const char* kDirectionNames[kDirections] = {"decode", "encode"};

template <typename F>
double Seconds(F&& f) {
  const double t0 = ThreadSeconds();
  f();
  return ThreadSeconds() - t0;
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

// One page's inputs and outputs for the in-process coders, and their times.
class PageRun {
 public:
  PageRun(const Page& page, const std::string& psProgram)
      : img_(page.image),
        inverted_(img_.pixels),
        oursOut_(img_.pixels.size()),
        tiffOut_(img_.pixels.size()),
        mupdfOut_(img_.pixels.size()) {
    for (std::uint8_t& b : inverted_) b = static_cast<std::uint8_t>(~b);
    if (img_.width % 8 != 0)  // MuPDF's padding bits are its white, 1
      for (std::uint32_t y = 0; y < img_.height; ++y)
        inverted_[y * img_.stride + img_.stride - 1] |= 0xFF >> (img_.width % 8);
    EncodeOurs();  // the data the CPU probe and gs decode
    gs_ = std::make_unique<g4bench::GhostscriptPage>(psProgram, img_, ours_);
  }

  // One spell: a round that is not counted, then the counted ones, then a
  // round of gs's on the same CPU.
  void Spell(g4bench::MupdfFax& mupdf, g4bench::CpuPicker& cpus) {
    const int cpu = cpus.PinFastest([&] { DecodeOurs(); });
    Round(mupdf, nullptr);
    const auto t0 = Clock::now();
    for (int round = 0; round < kMaxRounds; ++round) {
      if (round >= kMinRounds && std::chrono::duration<double>(Clock::now() - t0).count() > kSpellSeconds) break;
      Round(mupdf, &s_);
    }
    for (int round = 0; round < kGsRounds; ++round) gs_->Round(cpu);
  }

  // Every coder's result checked once: the decoders' against the page, the
  // encoders' by decoding them with ours.
  void Check() const {
    const auto decodesToPage = [&](const std::vector<std::uint8_t>& coded) {
      std::vector<std::uint8_t> check(img_.pixels.size());
      const g4::DecodeResult r =
          g4::Decode(coded.data(), coded.size(), img_.width, img_.height, check.data(), img_.stride, img_.width);
      return r.error == g4::Error::None && check == img_.pixels;
    };
    if (decoded_.error != g4::Error::None || oursOut_ != img_.pixels) throw Failure("our decoder gave other pixels");
    if (!tiffOk_ || tiffOut_ != img_.pixels) throw Failure("libtiff's decoder gave other pixels");
    if (!mupdfDecodeOk_ || mupdfOut_ != img_.pixels) throw Failure("MuPDF's decoder gave other pixels");
    if (!decodesToPage(g4::testing::TiffRawStrip(tiff_)))
      throw Failure("libtiff's coded data does not decode to the page");
    if (!mupdfEncodeOk_ || !decodesToPage(mupdfCoded_)) throw Failure("MuPDF's coded data does not decode to the page");
  }

  // The medians of the counted rounds, and of gs's.
  PageTimes Times() {
    PageTimes times{};
    for (int d = 0; d < kDirections; ++d)
      for (int c = 0; c < kInProcess; ++c) times.t[d][c] = Median(s_[d][c]);
    const g4bench::GhostscriptTimes gs = gs_->Times();
    times.t[kDecode][kGhostscript] = gs.decode;
    times.t[kEncode][kGhostscript] = gs.encode;
    return times;
  }

 private:
  using Samples = std::vector<double>[kDirections][kInProcess];

  // Each coder once, each decoder on what the encoders before it gave; the
  // times go to `s` unless it is null.
  void Round(g4bench::MupdfFax& mupdf, Samples* s) {
    const auto time = [&](Direction d, Coder c) {
      const double t = Seconds([&] { Run(mupdf, d, c); });
      if (s != nullptr) (*s)[d][c].push_back(t);
    };
    // The encoders, then the decoders, each group in an order turned by one
    // coder every round. The first decoder after the encoders finds the
    // caches full of their data and measured up to 5 % slower there,
    // libtiff's and ours alike; in a fixed order one coder would always pay it.
    const int turn = rounds_++ % kInProcess;
    for (int i = 0; i < kInProcess; ++i) time(kEncode, static_cast<Coder>((turn + i) % kInProcess));
    for (int i = 0; i < kInProcess; ++i) time(kDecode, static_cast<Coder>((turn + i) % kInProcess));
  }

  void Run(g4bench::MupdfFax& mupdf, Direction d, Coder c) {
    switch (c) {
      case kOurs:
        return d == kEncode ? EncodeOurs() : DecodeOurs();
      case kLibtiff:
        if (d == kEncode)
          tiff_ = g4::testing::TiffWriteG4(img_.pixels.data(), img_.width, img_.height);
        else
          tiffOk_ = g4::testing::TiffReadG4(tiff_, tiffOut_) && tiffOk_;
        return;
      default:  // MuPDF's, the last coder timed in this process
        if (d == kEncode)
          mupdfEncodeOk_ = mupdf.Encode(inverted_, img_.width, img_.height, mupdfCoded_) && mupdfEncodeOk_;
        else
          mupdfDecodeOk_ = mupdf.Decode(ours_, img_.width, img_.height, mupdfOut_) && mupdfDecodeOk_;
        return;
    }
  }

  void EncodeOurs() {
    ours_.clear();
    g4::Encode(img_.pixels.data(), img_.stride, img_.width, img_.height, img_.width, img_.height, false, ours_);
  }
  void DecodeOurs() {
    decoded_ =
        g4::Decode(ours_.data(), ours_.size(), img_.width, img_.height, oursOut_.data(), img_.stride, img_.width);
  }

  const g4::testing::Image& img_;
  std::vector<std::uint8_t> inverted_;
  std::vector<std::uint8_t> ours_, tiff_, mupdfCoded_;
  std::vector<std::uint8_t> oursOut_, tiffOut_, mupdfOut_;
  g4::DecodeResult decoded_;
  bool tiffOk_ = true;
  bool mupdfDecodeOk_ = true;
  bool mupdfEncodeOk_ = true;
  Samples s_;
  int rounds_ = 0;
  std::unique_ptr<g4bench::GhostscriptPage> gs_;
};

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

  // gs may end early: a request written to it then fails instead of
  // ending this process.
  std::signal(SIGPIPE, SIG_IGN);
  std::printf("%-16s %-12s %-6s %9s %9s %9s %9s %10s %8s\n", "page", "size", "", "ours ms", "libtiff", "mupdf", "gs",
              "x libtiff", "x peers");
  double worstLibtiff[kDirections] = {1e30, 1e30};
  double worstPeerEncode = 1e30;
  std::vector<PageTimes> times;
  try {
    g4bench::MupdfFax mupdf;
    g4bench::CpuPicker cpus;
    std::vector<PageRun> runs;
    for (const Page& page : pages) {
      try {
        runs.emplace_back(page, G4_BENCH_PS_PROGRAM);
      } catch (const std::exception& e) {
        throw Failure(page.name + ": " + e.what());
      }
    }
    for (int spell = 0; spell < kSpells; ++spell)
      for (PageRun& run : runs) run.Spell(mupdf, cpus);
    for (std::size_t i = 0; i < runs.size(); ++i) {
      try {
        runs[i].Check();
        times.push_back(runs[i].Times());
      } catch (const std::exception& e) {
        throw Failure(pages[i].name + ": " + e.what());
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "g4-bench: %s\n", e.what());
    return 1;
  }
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const Page& page = pages[i];
    const std::string size = std::to_string(page.image.width) + "x" + std::to_string(page.image.height);
    for (int d = 0; d < kDirections; ++d) {
      const Direction dir = static_cast<Direction>(d);
      std::printf("%-16s %-12s %-6s", page.name.c_str(), size.c_str(), kDirectionNames[d]);
      for (int c = 0; c < kCoders; ++c) std::printf(" %9.3f", times[i].t[d][c] * 1e3);
      std::printf(" %9.2fx %7.2fx\n", times[i].Ratio(dir, kLibtiff), times[i].FastestPeerRatio(dir));
      worstLibtiff[d] = std::min(worstLibtiff[d], times[i].Ratio(dir, kLibtiff));
      if (dir == kEncode) worstPeerEncode = std::min(worstPeerEncode, times[i].FastestPeerRatio(dir));
    }
  }
  std::printf("decode %.2fx libtiff, encode %.2fx libtiff\n", worstLibtiff[kDecode], worstLibtiff[kEncode]);
  std::printf("encode %.2fx fastest peer\n", worstPeerEncode);
  return 0;
}
