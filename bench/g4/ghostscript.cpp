// Writes a page's pixels and coded data to a scratch folder, runs gs on
// fax_filters.ps there and reads back its timings and its outputs.
// SPDX-License-Identifier: MIT
#include "bench/g4/ghostscript.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "faxcoder/g4/g4.h"

namespace g4bench {
namespace {

namespace fs = std::filesystem;

constexpr int kRounds = 5;
constexpr int kBudgetMs = 100;

// A folder made by mkdtemp, removed with what it holds.
class ScratchDir {
 public:
  ScratchDir() {
    std::string templ = (fs::temp_directory_path() / "g4-bench-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
    path_ = templ;
  }
  ~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string File(const char* name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!f.flush()) throw std::runtime_error(path + ": cannot write");
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error(path + ": cannot read");
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

struct PipeCloser {
  void operator()(FILE* f) const { pclose(f); }
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

GhostscriptTimes TimeGhostscript(const std::string& program, const g4::testing::Image& page,
                                 const std::vector<std::uint8_t>& coded) {
  const ScratchDir dir;
  WriteFile(dir.File("page.raw"), page.pixels.data(), page.pixels.size());
  WriteFile(dir.File("page.g4"), coded.data(), coded.size());
  std::ostringstream cmd;
  cmd << "gs -q -dNODISPLAY -dNOSAFER -dBATCH -dNOPAUSE -dWidth=" << page.width << " -dHeight=" << page.height
      << " -dRounds=" << kRounds << " -dBudget=" << kBudgetMs << " -sCodedFile='" << dir.File("page.g4")
      << "' -sRawFile='" << dir.File("page.raw") << "' -sDecodedFile='" << dir.File("decoded.raw")
      << "' -sEncodedFile='" << dir.File("encoded.g4") << "' '" << program << "'";

  std::vector<double> decode, encode;
  {
    std::unique_ptr<FILE, PipeCloser> gs(popen(cmd.str().c_str(), "r"));
    if (!gs) throw std::runtime_error("cannot run gs");
    double d, dc, e, ec;
    while (std::fscanf(gs.get(), "%lf %lf %lf %lf", &d, &dc, &e, &ec) == 4) {
      decode.push_back((d - dc) / 1e3);
      encode.push_back((e - ec) / 1e3);
    }
    const int status = pclose(gs.release());
    if (status != 0 || decode.size() != kRounds) throw std::runtime_error("gs failed: " + cmd.str());
  }

  if (ReadFile(dir.File("decoded.raw")) != page.pixels)
    throw std::runtime_error("gs: CCITTFaxDecode gave other pixels than the page");
  const std::vector<std::uint8_t> encoded = ReadFile(dir.File("encoded.g4"));
  std::vector<std::uint8_t> check(page.pixels.size());
  const g4::DecodeResult r =
      g4::Decode(encoded.data(), encoded.size(), page.width, page.height, check.data(), page.stride, page.width);
  if (r.error != g4::Error::None || check != page.pixels)
    throw std::runtime_error("gs: CCITTFaxEncode's data does not decode to the page");
  return {Median(decode), Median(encode)};
}

}  // namespace g4bench
