// tiles-bench SAMPLES_DIR: tiled G4 coding and codec loads on one core and all (400 Mpixel), a blank 99999^2 load.
// SPDX-License-Identifier: MIT
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/median.h"
#include "codec/codec.h"
#include "faxcoder/fax_ops.h"
#include "faxcoder/g4/testing/pbm.h"
#include "faxcoder/tile_workers.h"
#include "host/codec_requests.h"
#include "host/formats.h"
#include "host/redirects.h"
#include "host/stream.h"

namespace {

using cals_bench::Median;
using namespace Orbimatix::Kernel;
using Clock = std::chrono::steady_clock;

// Rounds of each side of a comparison, taken in turns so that both meet
// the same load of a shared machine; the median counts.
constexpr int kRounds = 11;

struct Tiled {
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint32_t> sizes, offsets;
};

std::uint32_t TileCount(const BitmapHandle& b) {
  return static_cast<std::uint32_t>((b.Width + 511) / 512) * static_cast<std::uint32_t>((b.Height + 511) / 512);
}

// Seconds of one run of `run`, which returns a status; a failure ends the
// benchmark.
template <class Run>
double Timed(Run run, const char* what) {
  const auto start = Clock::now();
  const Status result = run();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (result != status::kSuccess) {
    std::fprintf(stderr, "%s failed: %d\n", what, result);
    std::exit(1);
  }
  return seconds;
}

// Median seconds of the rounds of `one` and of `other`, run in turns; each
// returns the seconds of its round.
struct Medians {
  double one, other;
};
template <class One, class Other>
Medians InTurns(One one, Other other) {
  std::vector<double> a, b;
  for (int i = 0; i < kRounds; ++i) {
    a.push_back(one());
    b.push_back(other());
  }
  return {Median(a), Median(b)};
}

Status Encode(const BitmapHandle& page, unsigned threads, Tiled& out) {
  const std::uint32_t count = TileCount(page);
  out.sizes.assign(count, 0);
  out.offsets.assign(count, 0);
  MemoryStream stream;
  Codecs::KernelCodecsRedirects io = Codecs::KernelCodecsRedirects::ForStreams();
  FAXTILEINFO tiles{count, 512, 512, out.offsets.data(), out.sizes.data()};
  const Status result = FaxCoder::SaveTiledFax(io, &stream, page, tiles, nullptr, 0, {}, threads, nullptr);
  out.bytes = stream.Bytes();
  return result;
}

// Seconds of one LoadTiledFax of `in` into `out`. The stream and the
// directory are set up, and the pixels `out` held are released (0.2 ms of
// unmapping for 50 MB), before the clock starts: they are not the load's.
double TimedDecode(const Tiled& in, const BitmapHandle& page, unsigned threads, BitmapHandle& out) {
  MemoryStream stream(in.bytes);
  Codecs::KernelCodecsRedirects io = Codecs::KernelCodecsRedirects::ForStreams();
  LOADINFO info;
  info.Width = page.Width;
  info.Height = page.Height;
  info.XResolution = 400;
  std::vector<std::uint32_t> sizes = in.sizes, offsets = in.offsets;
  FAXTILEINFO tiles{TileCount(page), 512, 512, offsets.data(), sizes.data()};
  out = BitmapHandle();
  return Timed([&] { return FaxCoder::LoadTiledFax(io, &stream, info, tiles, nullptr, out, {}, threads); }, "decode");
}

bool SamePixels(const BitmapHandle& a, const BitmapHandle& b) {
  const std::size_t bytes = (static_cast<std::size_t>(a.Width) + 7) / 8;
  for (std::int32_t y = 0; y < a.Height; ++y)
    if (std::memcmp(a.Row(y), b.Row(y), bytes) != 0) return false;
  return true;
}

// The drawing repeated across and down to fill width x height: a page
// nobody tuned for, with the drawing's density, of any size.
BitmapHandle Repeated(const BitmapHandle& page, std::int32_t width, std::int32_t height) {
  BitmapHandle big;
  if (big.Allocate(width, height, 1) != 1) {
    std::fprintf(stderr, "cannot allocate %d x %d\n", width, height);
    std::exit(1);
  }
  const std::size_t pageBytes = static_cast<std::size_t>(page.Width) / 8;  // the drawing's width is a multiple of 8
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* from = page.Row(y % page.Height);
    std::uint8_t* to = big.Row(y);
    for (std::size_t x = 0; x < big.Stride(); x += pageBytes)
      std::memcpy(to + x, from, std::min(pageBytes, big.Stride() - x));
  }
  return big;
}

// Runs `run` with the calling thread bound to the first core it may use:
// the coder then counts one core and loads on one thread.
template <class Run>
auto OnOneCore(Run run) {
  cpu_set_t all, one;
  if (::sched_getaffinity(0, sizeof all, &all) != 0) {
    std::perror("sched_getaffinity");
    std::exit(1);
  }
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  if (::sched_setaffinity(0, sizeof one, &one) != 0) {
    std::perror("sched_setaffinity");
    std::exit(1);
  }
  const auto result = run();
  ::sched_setaffinity(0, sizeof all, &all);
  return result;
}

// Seconds of one fltLoad of `file` through the codec, on every core or on
// one; the bitmap is released after the clock stops, as the host releases
// it when it is done with the page.
double CodecLoad(const std::string& file, bool oneCore) {
  Codecs::KernelCodecsRedirects io = Codecs::KernelCodecsRedirects::ForFiles();
  Codecs::Codec codec;
  BitmapHandle bitmap;
  auto round = [&] {
    return Timed(
        [&] {
          LOADDISPATCH d = LoadRequest(file.c_str(), io, bitmap);
          return codec.fltLoad(&d);
        },
        file.c_str());
  };
  return oneCore ? OnOneCore(round) : round();
}

Status SaveFile(BitmapHandle& bitmap, const std::string& file, std::int32_t format) {
  Codecs::KernelCodecsRedirects io = Codecs::KernelCodecsRedirects::ForFiles();
  SAVEDISPATCH d = SaveRequest(file.c_str(), io, bitmap, format);
  Codecs::Codec codec;
  return codec.fltSave(&d);
}

// A page repeated to 400 Mpixel: tiled decode on one thread and on all,
// and the whole codec load of it as Type 2 and as format 129.
void LargePage(const char* name, const BitmapHandle& drawing, unsigned cores, const std::string& dir) {
  BitmapHandle big = Repeated(drawing, 20000, 20000);
  big.XResolution = big.YResolution = 400;
  Tiled tiled;
  if (Encode(big, cores, tiled) != status::kSuccess) {
    std::fprintf(stderr, "cannot encode the 400-Mpixel drawing\n");
    std::exit(1);
  }
  BitmapHandle loaded;
  const Medians decode = InTurns([&] { return TimedDecode(tiled, big, 1, loaded); },
                                 [&] { return TimedDecode(tiled, big, cores, loaded); });
  if (!SamePixels(loaded, big)) {
    std::fprintf(stderr, "decoded pixels differ from the 400-Mpixel drawing\n");
    std::exit(1);
  }
  std::printf("%s repeated to 20000 x 20000 (400 Mpixel), %zu coded bytes\n", name, tiled.bytes.size());
  std::printf("  tiled decode: 1 thread %7.1f ms, %2u threads %7.1f ms, speedup %.2fx (target 4x)\n", decode.one * 1e3,
              cores, decode.other * 1e3, decode.one / decode.other);
  for (const auto& [format, formatName] :
       {std::pair{formats::kCalsType2, "Type 2"}, std::pair{formats::kBinaryG4, "format 129"}}) {
    const std::string file = dir + "/drawing-400mpx." + std::to_string(format);
    if (SaveFile(big, file, format) != status::kSuccess) {
      std::fprintf(stderr, "cannot save the 400-Mpixel page as %s\n", formatName);
      std::exit(1);
    }
    const Medians load = InTurns([&] { return CodecLoad(file, true); }, [&] { return CodecLoad(file, false); });
    std::printf("  codec load, %-10s 1 core %7.1f ms, %2u cores %7.1f ms, speedup %.2fx (target 4x)\n", formatName,
                load.one * 1e3, cores, load.other * 1e3, load.one / load.other);
    std::filesystem::remove(file);
  }
}

// A blank 99999 x 99999 page saved as Type 2 and loaded back through the
// codec: 195313 tiles, 1.25 GB of bitmap that no tile needs to touch.
void BlankPage(const std::string& dir) {
  const std::string file = dir + "/blank-99999.ct2";
  {
    BitmapHandle blank;
    if (blank.Allocate(99999, 99999, 1) != 1 || SaveFile(blank, file, formats::kCalsType2) != status::kSuccess) {
      std::fprintf(stderr, "cannot save the blank 99999 x 99999 page\n");
      std::exit(1);
    }
  }
  const Medians load = InTurns([&] { return CodecLoad(file, true); }, [&] { return CodecLoad(file, false); });
  std::printf(
      "blank 99999 x 99999 Type 2 (%ju bytes): codec load 1 core %.1f ms, %u cores %.1f ms (target under 250 ms)\n",
      static_cast<std::uintmax_t>(std::filesystem::file_size(file)), load.one * 1e3, FaxCoder::CoreCount(),
      load.other * 1e3);
  std::filesystem::remove(file);
}

int Run(const std::string& samples) {
  const g4::testing::Image image = g4::testing::ReadPbm(samples + "/drawing400.pbm.gz");
  BitmapHandle page;
  if (page.Allocate(static_cast<std::int32_t>(image.width), static_cast<std::int32_t>(image.height), 1) != 1) {
    std::fprintf(stderr, "cannot allocate %u x %u\n", image.width, image.height);
    return 1;
  }
  for (std::uint32_t y = 0; y < image.height; ++y)
    std::memcpy(page.Row(static_cast<std::int32_t>(y)), image.pixels.data() + y * image.stride, image.stride);

  const unsigned cores = FaxCoder::CoreCount();
  const double mpixels = double(image.width) * image.height / 1e6;
  std::printf("drawing400: %u x %u, %u tiles, %u cores\n", image.width, image.height, TileCount(page), cores);

  Tiled tiled;
  const Medians encode = InTurns([&] { return Timed([&] { return Encode(page, 1, tiled); }, "encode"); },
                                 [&] { return Timed([&] { return Encode(page, cores, tiled); }, "encode"); });
  BitmapHandle loaded;
  const Medians decode = InTurns([&] { return TimedDecode(tiled, page, 1, loaded); },
                                 [&] { return TimedDecode(tiled, page, cores, loaded); });
  if (!SamePixels(loaded, page)) {
    std::fprintf(stderr, "decoded pixels differ from the page\n");
    return 1;
  }

  std::printf("coded size: %zu bytes\n", tiled.bytes.size());
  std::printf("tiled decode: 1 thread %8.1f Mpixel/s, %2u threads %8.1f Mpixel/s, speedup %.2fx\n",
              mpixels / decode.one, cores, mpixels / decode.other, decode.one / decode.other);
  std::printf("tiled encode: 1 thread %8.1f Mpixel/s, %2u threads %8.1f Mpixel/s, speedup %.2fx\n",
              mpixels / encode.one, cores, mpixels / encode.other, encode.one / encode.other);

  std::string pattern = (std::filesystem::temp_directory_path() / "tiles-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  LargePage("drawing400", page, cores, pattern);
  const g4::testing::Image text = g4::testing::ReadPbm(samples + "/text300.pbm.gz");
  BitmapHandle textPage;
  if (textPage.Allocate(static_cast<std::int32_t>(text.width), static_cast<std::int32_t>(text.height), 1) != 1)
    return 1;
  for (std::uint32_t y = 0; y < text.height; ++y)
    std::memcpy(textPage.Row(static_cast<std::int32_t>(y)), text.pixels.data() + y * text.stride, text.stride);
  LargePage("text300", textPage, cores, pattern);
  BlankPage(pattern);
  std::filesystem::remove_all(pattern);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tiles-bench SAMPLES_DIR\n");
    return 2;
  }
  try {
    return Run(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tiles-bench: %s\n", e.what());
    return 1;
  }
}
