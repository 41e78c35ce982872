// g4-decode-loop PAGE [ROUNDS]: decodes one page with our T.6 decoder
// ROUNDS times (default 1) and nothing else, so that instruction, branch
// and software-event counts of the decoder alone can be taken from it:
//   valgrind --tool=callgrind --toggle-collect='g4::Decode*' build/bin/g4-decode-loop noise
//   perf stat -e task-clock,page-faults build/bin/g4-decode-loop noise 200
// PAGE is one of g4-bench's bundled pages (text200, text300, drawing400,
// drawing200, noise, odd1723) or a PBM file. The page is coded by our
// encoder first; every decode is checked against it.
// SPDX-License-Identifier: MIT
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "bench/g4/pages.h"
#include "bench/g4/thread_clock.h"
#include "faxcoder/g4/g4.h"

namespace {

g4::testing::Image FindPage(const std::string& name) {
  for (g4bench::Page& page : g4bench::BundledPages(CALS_SAMPLES_DIR))
    if (page.name == name) return std::move(page.image);
  return std::move(g4bench::PagesFromArguments({name}).at(0).image);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: g4-decode-loop PAGE [ROUNDS]\n");
    return 2;
  }
  const long rounds = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 1;
  if (rounds < 1) {
    std::fprintf(stderr, "g4-decode-loop: ROUNDS must be a positive number\n");
    return 2;
  }
  g4::testing::Image img;
  try {
    img = FindPage(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "g4-decode-loop: %s\n", e.what());
    return 1;
  }
  std::vector<std::uint8_t> coded;
  g4::Encode(img.pixels.data(), img.stride, img.width, img.height, img.width, img.height, false, coded);
  std::vector<std::uint8_t> out(img.pixels.size());
  const double t0 = g4bench::ThreadSeconds();
  for (long i = 0; i < rounds; ++i) {
    const g4::DecodeResult r =
        g4::Decode(coded.data(), coded.size(), img.width, img.height, out.data(), img.stride, img.width);
    if (r.error != g4::Error::None || out != img.pixels) {
      std::fprintf(stderr, "g4-decode-loop: %s: decoded to other pixels\n", argv[1]);
      return 1;
    }
  }
  const double seconds = g4bench::ThreadSeconds() - t0;
  std::printf("%s: %ld decodes, %.3f ms CPU each (with the check)\n", argv[1], rounds, seconds * 1e3 / rounds);
  return 0;
}
