// Loads the benchmark pages and makes the derived ones deterministically.
// SPDX-License-Identifier: MIT
#include "bench/g4/pages.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <stdexcept>

namespace g4bench {
namespace {

namespace fs = std::filesystem;
using g4::testing::Image;

bool IsPbmName(const fs::path& p) {
  const std::string name = p.filename().string();
  const auto endsWith = [&](const std::string& s) {
    return name.size() >= s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
  };
  return endsWith(".pbm") || endsWith(".pbm.gz");
}

std::string PageName(const fs::path& p) {
  std::string name = p.filename().string();
  for (const char* ext : {".gz", ".pbm"})
    if (name.size() > std::string(ext).size() && name.ends_with(ext))
      name.resize(name.size() - std::string(ext).size());
  return name;
}

Image Blank(std::uint32_t width, std::uint32_t height) {
  Image img;
  img.width = width;
  img.height = height;
  img.stride = (std::size_t{width} + 7) / 8;
  img.pixels.assign(img.stride * height, 0);
  return img;
}

bool Pixel(const Image& img, std::uint32_t x, std::uint32_t y) {
  return (img.pixels[y * img.stride + x / 8] >> (7 - x % 8)) & 1;
}

void SetBlack(Image& img, std::uint32_t x, std::uint32_t y) {
  img.pixels[y * img.stride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
}

// PBM leaves the bits past the width in each row's last byte undefined;
// every coder here writes them 0, so that decoded rows compare whole.
Image WithClearPadding(Image img) {
  if (img.width % 8 != 0)
    for (std::uint32_t y = 0; y < img.height; ++y)
      img.pixels[y * img.stride + img.stride - 1] &= static_cast<std::uint8_t>(0xFF00 >> (img.width % 8));
  return img;
}

// Each pixel black where any of the 2 x 2 source pixels is: thin lines of
// the drawing stay unbroken.
Image HalfSize(const Image& src) {
  Image img = Blank(src.width / 2, src.height / 2);
  for (std::uint32_t y = 0; y < img.height; ++y)
    for (std::uint32_t x = 0; x < img.width; ++x)
      if (Pixel(src, 2 * x, 2 * y) || Pixel(src, 2 * x + 1, 2 * y) || Pixel(src, 2 * x, 2 * y + 1) ||
          Pixel(src, 2 * x + 1, 2 * y + 1))
        SetBlack(img, x, y);
  return img;
}

// The left `width` columns, the bits past them in each row's last byte 0.
Image Crop(const Image& src, std::uint32_t width) {
  Image img = Blank(width, src.height);
  for (std::uint32_t y = 0; y < img.height; ++y)
    std::copy_n(src.pixels.begin() + static_cast<std::ptrdiff_t>(y * src.stride), img.stride,
                img.pixels.begin() + static_cast<std::ptrdiff_t>(y * img.stride));
  return WithClearPadding(std::move(img));
}

// A fax page (1728 x 2200) of independent pixels, half of them black, from
// a fixed xorshift sequence: every run short, every line in horizontal mode.
Image Noise() {
  Image img = Blank(1728, 2200);
  std::uint64_t s = 0x9E3779B97F4A7C15;
  for (std::uint8_t& byte : img.pixels) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    byte = static_cast<std::uint8_t>(s >> 24);
  }
  return img;
}

}  // namespace

std::vector<Page> PagesFromArguments(const std::vector<std::string>& arguments) {
  std::vector<Page> pages;
  for (const std::string& arg : arguments) {
    std::vector<fs::path> files;
    if (fs::is_directory(arg)) {
      for (const fs::directory_entry& e : fs::directory_iterator(arg))
        if (e.is_regular_file() && IsPbmName(e.path())) files.push_back(e.path());
      std::sort(files.begin(), files.end());
      if (files.empty()) throw std::runtime_error(arg + ": no .pbm or .pbm.gz files");
    } else {
      files.push_back(arg);
    }
    for (const fs::path& f : files) pages.push_back({PageName(f), WithClearPadding(g4::testing::ReadPbm(f.string()))});
  }
  return pages;
}

std::vector<Page> BundledPages(const std::string& samplesDir) {
  std::vector<Page> pages;
  for (const char* name : {"text200", "text300", "drawing400"})
    pages.push_back({name, WithClearPadding(g4::testing::ReadPbm(samplesDir + "/" + name + ".pbm.gz"))});
  pages.push_back({"drawing200", HalfSize(pages[2].image)});
  pages.push_back({"noise", Noise()});
  pages.push_back({"odd1723", Crop(pages[0].image, 1723)});
  return pages;
}

}  // namespace g4bench
