// P4 reader over zlib's gzread (which also reads files that are not gzip'd).
// SPDX-License-Identifier: MIT
#include "faxcoder/g4/testing/pbm.h"

#include <zlib.h>

#include <cctype>
#include <memory>
#include <stdexcept>

namespace g4::testing {
namespace {

struct GzCloser {
  void operator()(gzFile f) const { gzclose(f); }
};
using Gz = std::unique_ptr<std::remove_pointer_t<gzFile>, GzCloser>;

// Reads the next header number, skipping white space and '#' comments.
std::uint32_t ReadNumber(gzFile f, const std::string& path) {
  int c = gzgetc(f);
  for (;;) {
    if (c == '#') {
      while (c != '\n' && c != -1) c = gzgetc(f);
    } else if (c != -1 && std::isspace(c)) {
      c = gzgetc(f);
    } else {
      break;
    }
  }
  if (c == -1 || !std::isdigit(c)) throw std::runtime_error(path + ": bad PBM header");
  std::uint64_t v = 0;
  for (; c != -1 && std::isdigit(c); c = gzgetc(f)) {
    v = v * 10 + static_cast<unsigned>(c - '0');
    if (v > 0xFFFFFFFFu) throw std::runtime_error(path + ": PBM size too large");
  }
  // One white space character ends the number (the last one: the header).
  return static_cast<std::uint32_t>(v);
}

}  // namespace

Image ReadPbm(const std::string& path) {
  Gz f(gzopen(path.c_str(), "rb"));
  if (!f) throw std::runtime_error(path + ": cannot open");
  if (gzgetc(f.get()) != 'P' || gzgetc(f.get()) != '4') throw std::runtime_error(path + ": not a binary PBM");
  Image img;
  img.width = ReadNumber(f.get(), path);
  img.height = ReadNumber(f.get(), path);
  img.stride = (std::size_t{img.width} + 7) / 8;
  img.pixels.resize(img.stride * img.height);
  std::size_t done = 0;
  while (done < img.pixels.size()) {
    const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(img.pixels.size() - done, 1u << 30));
    const int got = gzread(f.get(), img.pixels.data() + done, chunk);
    if (got <= 0) throw std::runtime_error(path + ": PBM data ends early");
    done += static_cast<std::size_t>(got);
  }
  return img;
}

}  // namespace g4::testing
