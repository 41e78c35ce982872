// Writes the seed corpora of the fuzz targets: one small file of each form the codec reads, saved by the codec itself.
// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/common/sample_files.h"
#include "host/bitmap.h"
#include "tests/support/cals_headers.h"

namespace {
namespace fs = std::filesystem;
using cals_fuzz::Bytes;

void WriteFile(const fs::path& dir, const std::string& name, const Bytes& bytes) {
  fs::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  std::printf("%s/%s: %zu bytes\n", dir.c_str(), name.c_str(), bytes.size());
}

// The save_load input: format selector, width and height (little-endian,
// one less than the size), view perspective, resolution selector, fill.
Bytes SaveLoadSeed(std::uint8_t format, std::uint16_t width, std::uint16_t height, std::uint8_t view,
                   const Bytes& fill) {
  const std::uint16_t w = width - 1, h = height - 1;
  const std::uint8_t head[] = {format, static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8),
                               static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8), view, 3};
  Bytes b(std::begin(head), std::end(head));
  b.resize(sizeof head + fill.size());
  std::copy(fill.begin(), fill.end(), b.begin() + sizeof head);
  return b;
}
}  // namespace

// Argument: the corpus root (fuzz/corpus). Sizes are small on purpose: the
// fuzzer mutates every byte, and a seed of a few kilobytes keeps it fast.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus-root>\n", argv[0]);
    return 2;
  }
  const fs::path root(argv[1]);
  cals_fuzz::Codec codec;
  int written = 0;
  struct Size {
    std::int32_t w, h;
  };
  for (const Size s : {Size{64, 64}, Size{600, 100}, Size{300, 600}}) {
    for (const auto& f : cals_fuzz::SampleFiles(codec, s.w, s.h)) {
      WriteFile(root / "identify", f.name, f.bytes);
      WriteFile(root / "load", f.name, f.bytes);
      ++written;
      // The G4 data of a Type 1 file is one untiled image: a decoder seed,
      // prefixed by the width, the lines less one and a full output width.
      if (f.format == cals_fuzz::kFormatType1 && s.h <= 256) {
        Bytes g4 = {static_cast<std::uint8_t>(s.w - 1), static_cast<std::uint8_t>((s.w - 1) >> 8),
                    static_cast<std::uint8_t>(s.h - 1), 0};
        g4.insert(g4.end(), f.bytes.begin() + 2048, f.bytes.end());
        WriteFile(root / "g4_decode", f.name + ".g4", g4);
      }
    }
  }
  // Text headers alone, usable before any coder exists: the header reader's
  // key handling is reached without a valid image behind it.
  for (const char* rtype : {"rtype: 1", "rtype: 2"}) {
    Bytes h = cals_test::CalsHeader(cals_test::CanonicalRecords(rtype, "rorient: 090,270", "rpelcnt: 000640,000480"));
    h.insert(h.end(), {0x00, 0x10, 0x01});
    const std::string name = std::string("header-only-rtype") + rtype[7];
    WriteFile(root / "identify", name, h);
    WriteFile(root / "load", name, h);
  }
  const Bytes stripes = {0xF0, 0x0F, 0x00, 0xFF, 0xAA, 0x55, 0x81, 0x18};
  for (std::uint8_t format = 0; format < 3; ++format) {
    WriteFile(root / "save_load", "f" + std::to_string(format) + "-64x64", SaveLoadSeed(format, 64, 64, 1, stripes));
    WriteFile(root / "save_load", "f" + std::to_string(format) + "-600x520",
              SaveLoadSeed(format, 600, 520, static_cast<std::uint8_t>(format + 2), stripes));
    WriteFile(root / "save_load", "f" + std::to_string(format) + "-13x5-blank", SaveLoadSeed(format, 13, 5, 0, {}));
  }
  std::printf("%d sample files\n", written);
  return written == 0 ? 1 : 0;
}
