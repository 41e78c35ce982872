// tiles-bench SAMPLES_DIR: tiled G4 decode and encode of samples/drawing400.pbm.gz on one thread and on all cores.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "faxcoder/fax_ops.h"
#include "faxcoder/tile_workers.h"
#include "faxcoder/g4/testing/pbm.h"
#include "host/redirects.h"
#include "host/stream.h"

namespace {
using namespace Orbimatix::Kernel;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 5;  // the best of these counts

struct Tiled {
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint32_t> sizes, offsets;
};

std::uint32_t TileCount(const BitmapHandle& b) {
  return static_cast<std::uint32_t>((b.Width + 511) / 512) * static_cast<std::uint32_t>((b.Height + 511) / 512);
}

// Seconds of the fastest of kRounds runs of `run`, which returns a status.
template <class Run>
double Best(Run run, const char* what) {
  double best = 1e300;
  for (int i = 0; i < kRounds; ++i) {
    const auto start = Clock::now();
    const Status result = run();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (result != status::kSuccess) {
      std::fprintf(stderr, "%s failed: %d\n", what, result);
      std::exit(1);
    }
    best = std::min(best, seconds);
  }
  return best;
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

Status Decode(const Tiled& in, const BitmapHandle& page, unsigned threads, BitmapHandle& out) {
  MemoryStream stream(in.bytes);
  Codecs::KernelCodecsRedirects io = Codecs::KernelCodecsRedirects::ForStreams();
  LOADINFO info;
  info.Width = page.Width;
  info.Height = page.Height;
  info.XResolution = 400;
  std::vector<std::uint32_t> sizes = in.sizes, offsets = in.offsets;
  FAXTILEINFO tiles{TileCount(page), 512, 512, offsets.data(), sizes.data()};
  return FaxCoder::LoadTiledFax(io, &stream, info, tiles, nullptr, out, {}, threads);
}

bool SamePixels(const BitmapHandle& a, const BitmapHandle& b) {
  const std::size_t bytes = (static_cast<std::size_t>(a.Width) + 7) / 8;
  for (std::int32_t y = 0; y < a.Height; ++y)
    if (std::memcmp(a.Row(y), b.Row(y), bytes) != 0) return false;
  return true;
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
  const double encode1 = Best([&] { return Encode(page, 1, tiled); }, "encode");
  const double encodeN = Best([&] { return Encode(page, cores, tiled); }, "encode");
  BitmapHandle loaded;
  const double decode1 = Best([&] { return Decode(tiled, page, 1, loaded); }, "decode");
  const double decodeN = Best([&] { return Decode(tiled, page, cores, loaded); }, "decode");
  if (!SamePixels(loaded, page)) {
    std::fprintf(stderr, "decoded pixels differ from the page\n");
    return 1;
  }

  std::printf("coded size: %zu bytes\n", tiled.bytes.size());
  std::printf("tiled decode: 1 thread %8.1f Mpixel/s, %2u threads %8.1f Mpixel/s, speedup %.2fx\n",
              mpixels / decode1, cores, mpixels / decodeN, decode1 / decodeN);
  std::printf("tiled encode: 1 thread %8.1f Mpixel/s, %2u threads %8.1f Mpixel/s, speedup %.2fx\n",
              mpixels / encode1, cores, mpixels / encodeN, encode1 / encodeN);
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
