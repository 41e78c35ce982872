// files-bench: fltSave and fltLoad of the 400 dpi drawing as 50, 130, 129 from disk; the bytes the Type 2 reader reads.
// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "codec/codec.h"
#include "faxcoder/g4/testing/pbm.h"
#include "host/codec_requests.h"
#include "host/formats.h"
#include "host/kernel_codecs.h"
#include "host/status.h"

namespace {
using namespace Orbimatix::Kernel;
using namespace Orbimatix::Kernel::Codecs;

// A run that fails ends the timing early, so fewer than this many runs may take place.
constexpr int kRuns = 3;

// PBM carries no resolution, so the caller supplies the dpi, which is set on both axes. A failed
// allocation ends the whole process.
BitmapHandle ReadPage(const std::string& path, std::int32_t resolution) {
  const g4::testing::Image page = g4::testing::ReadPbm(path);
  BitmapHandle b;
  if (b.Allocate(static_cast<std::int32_t>(page.width), static_cast<std::int32_t>(page.height), 1) != 1) {
    std::fprintf(stderr, "cannot allocate %ux%u\n", page.width, page.height);
    std::exit(1);
  }
  // Copied row by row, so the bitmap's rows may lie at another spacing than the `page.stride`
  // bytes of the image's.
  for (std::uint32_t y = 0; y < page.height; ++y)
    std::memcpy(b.Row(static_cast<std::int32_t>(y)), page.pixels.data() + y * page.stride, page.stride);
  b.XResolution = resolution;
  b.YResolution = resolution;
  return b;
}

// The request is built on `file.c_str()`, so `file` must outlive the call. Each call makes its own
// Codec, so no codec object is carried from one timed run to the next.
Status Save(KernelCodecsRedirects& io, BitmapHandle& bitmap, const std::string& file, std::int32_t format) {
  SAVEDISPATCH d = SaveRequest(file.c_str(), io, bitmap, format);
  Codec codec;
  return codec.fltSave(&d);
}

// The bitmap is local: every run loads into a new one, and its destruction falls within the time
// BestTime measures.
Status Load(KernelCodecsRedirects& io, const std::string& file) {
  BitmapHandle bitmap;
  FILEINFO info;
  LOADDISPATCH d = LoadRequest(file.c_str(), io, bitmap, &info);
  Codec codec;
  return codec.fltLoad(&d);
}

// Best of kRuns, in seconds; a negative value is the failing status.
double BestTime(const std::function<Status()>& run, Status& status) {
  // Larger than any real run, so the first success replaces it.
  double best = 1e30;
  for (int r = 0; r < kRuns; ++r) {
    // Wall time, not CPU time, so waiting for the disk counts and work spread over several threads
    // shows as a gain.
    const auto start = std::chrono::steady_clock::now();
    status = run();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // The -1 only marks the failure; the code itself stays in `status`, which Report prints.
    if (status < 1) return -1;
    best = std::min(best, took.count());
  }
  return best;
}

void Report(const char* what, double seconds, Status status, double megapixels) {
  if (seconds < 0) {
    std::printf("  %-28s status %d (%s)\n", what, status, StatusMessage(status));
  } else {
    // For example, 15 Mpixel in 0.05 s prints 50.0 ms and 300.0 Mpixel/s.
    std::printf("  %-28s %8.1f ms  %8.1f Mpixel/s\n", what, seconds * 1e3, megapixels / seconds);
  }
}

// Bytes read through the table by a Type 2 load with no fax coder to be
// found: everything the codec itself reads, and nothing of the tile data.
std::uint64_t ReaderBytes(const std::string& file, const std::string& emptyModules, Status& status) {
  std::uint64_t bytes = 0;
  KernelCodecsRedirects counting = KernelCodecsRedirects::ForFiles();
  // Copied before the table entry is replaced; calling `counting.Read` from inside the lambda
  // would make it call itself without end.
  const auto read = counting.Read;
  counting.Read = [&bytes, read](Stream* s, void* buffer, std::int32_t count) {
    const std::uint32_t n = read(s, buffer, count);
    // Adds what the read returned, not what was asked for, so a short read at the end of the file
    // counts only its real bytes.
    bytes += n;
    return n;
  };
  // Must come before the load, and is set again right after it, so that the empty folder applies
  // to this load alone.
  KernelCodecs::SetModuleDirectory(emptyModules);
  status = Load(counting, file);
  KernelCodecs::SetModuleDirectory("");
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string samples = argc > 1 ? argv[1] : "samples";
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "files-bench-XXXXXX").string();
  // mkdtemp replaces the X's in place, so `dir` may be taken from `pattern` only after this call.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path dir = pattern;
  const fs::path emptyModules = dir / "no-modules";
  fs::create_directories(emptyModules);
  KernelCodecsRedirects io = KernelCodecsRedirects::ForFiles();

  BitmapHandle drawing = ReadPage(samples + "/drawing400.pbm.gz", 400);
  // Widened to double before multiplying, so the product is not formed in 32-bit integers.
  const double megapixels = double(drawing.Width) * drawing.Height / 1e6;
  std::printf("drawing400: %dx%d, %.1f Mpixel, best of %d runs, files in %s\n", drawing.Width, drawing.Height,
              megapixels, kRuns, dir.c_str());

  struct Format {
    std::int32_t id;
    const char* name;
    double load = -1;
  } formats[] = {{formats::kCalsType1, "CALS Type 1 (50)"},
                 {formats::kCalsType2, "CALS Type 2 tiled (130)"},
                 {formats::kBinaryG4, "binary G4 tiled (129)"}};
  for (Format& f : formats) {
    const std::string file = (dir / ("drawing." + std::to_string(f.id))).string();
    Status status = 1;
    const double save = BestTime([&] { return Save(io, drawing, file, f.id); }, status);
    std::printf("%s\n", f.name);
    Report("save", save, status, megapixels);
    // `f.load` keeps its -1 here, which also drops the ratio below if the format is one of the two
    // compared.
    if (save < 0) continue;
    std::printf("  %-28s %8ju bytes\n", "file size", static_cast<std::uintmax_t>(fs::file_size(file)));
    f.load = BestTime([&] { return Load(io, file); }, status);
    Report("load", f.load, status, megapixels);
  }
  // Relies on the order of `formats`: entry 0 is Type 1, entry 1 is Type 2. With 300 ms against
  // 100 ms it prints 3.00.
  if (formats[0].load > 0 && formats[1].load > 0)
    std::printf("Type 1 load / Type 2 load: %.2f (tiles decode in parallel on %ld cores)\n",
                formats[0].load / formats[1].load, sysconf(_SC_NPROCESSORS_ONLN));

  // The Type 2 reader's own reads: header records, element headers, the
  // window, the container probe and 8 bytes per tile.
  std::printf("Type 2 reader bytes (load without a coder, all reads counted):\n");
  const std::pair<const char*, std::int32_t> pages[] = {
      {"text200.pbm.gz", 200}, {"text300.pbm.gz", 300}, {"drawing400.pbm.gz", 400}};
  for (auto [name, resolution] : pages) {
    BitmapHandle page = ReadPage(samples + "/" + name, resolution);
    const std::string file = (dir / (std::string(name) + ".130")).string();
    if (const Status s = Save(io, page, file, formats::kCalsType2); s != 1) {
      std::printf("  %-18s save status %d\n", name, s);
      continue;
    }
    // Rounds up to whole 512-pixel tiles each way: 3400x4400 gives 7 * 9 = 63, and a width of 513
    // already takes 2.
    const std::uint64_t tiles = std::uint64_t((page.Width + 511) / 512) * ((page.Height + 511) / 512);
    Status status = 1;
    const std::uint64_t bytes = ReaderBytes(file, emptyModules.string(), status);
    std::printf("  %-18s %5ju tiles  file %9ju bytes  reader read %7ju bytes (status %d, no coder)\n", name,
                static_cast<std::uintmax_t>(tiles), static_cast<std::uintmax_t>(fs::file_size(file)),
                static_cast<std::uintmax_t>(bytes), status);
  }
  // With an error code, a failed cleanup does not throw after the results are printed.
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return 0;
}
