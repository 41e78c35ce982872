// process-bench SAMPLES_DIR: whole `cals convert` processes against GraphicsMagick, ImageMagick, GDAL, tiffcp; batches.
// SPDX-License-Identifier: MIT
//
// Each path runs every contender once per round, in turn, for several
// rounds; the median wall time of each counts, so a drift of the machine's
// speed touches all alike. The other tools are run as installed
// (ImageMagick's own binary when /usr/bin/convert is a distinct program, so
// a wrapper earlier on PATH does not count). GDAL reads no PBM and writes
// PGM for PBM, the nearest it has. The inputs other than CALS are written
// by GraphicsMagick, so that no path reads only what cals wrote; GraphicsMagick
// cuts a large page's G4 TIFF into strips, which cals codes anew, so tiffcp
// also makes a one-strip copy, whose data cals writes to CALS as it is. No
// asserts: the numbers are for reading.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/common/median.h"

namespace fs = std::filesystem;

namespace {

using cals_bench::Median;

using Argv = std::vector<std::string>;

int Run(const Argv& argv) {
  std::fflush(stdout);  // or the child would print our buffered lines again
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::FILE* null = std::freopen("/dev/null", "w", stdout);
    (void)null;
    null = std::freopen("/dev/null", "w", stderr);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Milliseconds of one run, or nullopt when the command fails.
std::optional<double> TimeMs(const Argv& argv) {
  const auto t0 = std::chrono::steady_clock::now();
  if (Run(argv) != 0) return std::nullopt;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

std::string Find(const std::string& name) {
  if (name == "convert" && fs::exists("/usr/bin/convert")) return "/usr/bin/convert";
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

struct Contender {
  Contender(std::string n, Argv a) : name(std::move(n)), argv(std::move(a)) {}
  std::string name;
  Argv argv;
  std::vector<double> ms;
  bool failed = false;
};

// Runs cals (contender 0) and the others in interleaved rounds and prints
// their medians and cals' lead over the fastest other; false when cals
// failed or is under `target` times as fast.
bool ComparePath(const std::string& title, std::vector<Contender> all, int rounds, double target) {
  for (int r = 0; r < rounds; ++r)
    for (Contender& c : all) {
      if (c.failed) continue;
      const auto t = TimeMs(c.argv);
      if (t) c.ms.push_back(*t); else c.failed = true;
    }
  std::printf("%s\n", title.c_str());
  std::optional<double> fastest;
  std::string fastestName;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Contender& c = all[i];
    if (c.failed) {
      std::printf("  %-30s failed\n", c.name.c_str());
      continue;
    }
    const double m = Median(c.ms);
    std::printf("  %-30s %9.1f ms\n", c.name.c_str(), m);
    if (i != 0 && (!fastest || m < *fastest)) fastest = m, fastestName = c.name;
  }
  if (all.front().failed) return false;
  if (!fastest) {
    std::printf("  no other tool to compare with\n");
    return true;
  }
  const double lead = *fastest / Median(all[0].ms);
  std::printf("  cals %.1fx the fastest other (%s; target %.0fx)\n", lead, fastestName.c_str(), target);
  return lead >= target;
}

// The PNG cals wrote against GraphicsMagick's of the same page; false when
// more than 5 % larger.
bool ComparePngSize(const std::string& ours, const std::string& theirs) {
  std::error_code error;
  const auto a = fs::file_size(ours, error);
  if (error) return false;
  const auto b = fs::file_size(theirs, error);
  if (error) return true;
  const double larger = 100.0 * (double(a) - double(b)) / double(b);
  std::printf("  PNG size: cals %ju bytes, GraphicsMagick %ju bytes (%+.1f %%; limit +5 %%)\n",
              static_cast<std::uintmax_t>(a), static_cast<std::uintmax_t>(b), larger);
  return larger <= 5.0;
}

// The bundled page and drawing, as CALS Type 1 by cals and as PBM, PNG and
// G4 TIFF by GraphicsMagick.
struct Page {
  std::string name, cal, pbm, png, tif, oneStripTif;
  int rounds;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string samples = argc > 1 ? argv[1] : "samples";
  const std::string cals = (fs::canonical("/proc/self/exe").parent_path() / "cals").string();
  std::string pattern = (fs::temp_directory_path() / "process-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const std::string dir = pattern;
  const std::string gm = Find("gm"), im = Find("convert"), gdal = Find("gdal_translate"), tiffcp = Find("tiffcp");
  if (gm.empty()) {
    std::printf("GraphicsMagick (gm) is needed to write the PNG and TIFF inputs; nothing compared\n");
    return 1;
  }

  std::vector<Page> pages = {{"text300", "", "", "", "", "", 9}, {"drawing400", "", "", "", "", "", 5}};
  for (Page& p : pages) {
    const std::string base = dir + "/" + p.name;
    p.cal = base + ".cal", p.pbm = base + ".pbm", p.png = base + ".png", p.tif = base + ".tif";
    const std::string source = samples + "/" + p.name + ".pbm.gz";
    if (Run({cals, "convert", "--dpi", p.name == "text300" ? "300" : "400", source, p.cal}) != 0 ||
        Run({cals, "convert", p.cal, base + "-cals.pbm"}) != 0 ||
        Run({gm, "convert", base + "-cals.pbm", p.pbm}) != 0 || Run({gm, "convert", p.pbm, p.png}) != 0 ||
        Run({gm, "convert", p.pbm, "-compress", "Group4", p.tif}) != 0) {
      std::printf("cannot write the inputs of %s (is the fax coder built?)\n", p.name.c_str());
      return 1;
    }
    // Rows per strip beyond any page's height: one strip.
    if (!tiffcp.empty() && Run({tiffcp, "-c", "g4", "-r", "1000000", p.tif, base + "-one-strip.tif"}) == 0)
      p.oneStripTif = base + "-one-strip.tif";
  }

  bool allMet = true;
  for (const Page& p : pages) {
    const std::string out = dir + "/out-" + p.name;
    struct Path {
      const char* what;
      std::string in, ext;
    };
    const Path paths[] = {{"CALS to PBM", p.cal, ".pbm"},
                          {"CALS to PNG", p.cal, ".png"},
                          {"CALS to TIFF G4", p.cal, ".tif"},
                          {"PBM to CALS", p.pbm, ".cal"},
                          {"PNG to CALS", p.png, ".cal"},
                          {"TIFF G4 to CALS", p.tif, ".cal"},
                          {"TIFF G4 one strip to CALS", p.oneStripTif, ".cal"}};
    for (const Path& path : paths) {
      if (path.in.empty()) continue;  // no tiffcp
      const bool toTiff = path.ext == ".tif", toCals = path.ext == ".cal", fromCals = path.in == p.cal;
      std::vector<Contender> all;
      all.emplace_back("cals convert", Argv{cals, "convert", path.in, out + "-cals" + path.ext});
      const std::string gmIn = fromCals ? "CALS:" + path.in : path.in;
      const std::string outName = toCals ? "CALS:" + out : out;
      Argv gmArgv = {gm, "convert", gmIn, outName + "-gm" + path.ext};
      Argv imArgv = {im, path.in, outName + "-im" + path.ext};
      if (toTiff) {
        gmArgv.insert(gmArgv.end() - 1, {"-compress", "Group4"});
        imArgv.insert(imArgv.end() - 1, {"-compress", "Group4"});
      }
      all.emplace_back("GraphicsMagick gm convert", gmArgv);
      if (!im.empty()) all.emplace_back("ImageMagick convert", imArgv);
      if (!gdal.empty() && path.in != p.pbm) {
        Argv g = {gdal, "-q"};
        if (path.ext == ".pbm") g.insert(g.end(), {"-expand", "gray", "-of", "PNM"});
        if (path.ext == ".png") g.insert(g.end(), {"-of", "PNG"});
        if (toTiff) g.insert(g.end(), {"-of", "GTiff", "-co", "COMPRESS=CCITTFAX4", "-co", "NBITS=1"});
        if (toCals) g.insert(g.end(), {"-of", "CALS"});
        g.insert(g.end(), {path.in, out + "-gdal" + (path.ext == ".pbm" ? std::string(".pgm") : path.ext)});
        all.emplace_back(path.ext == ".pbm" ? "GDAL gdal_translate (PGM)" : "GDAL gdal_translate", g);
      }
      allMet = ComparePath(p.name + ": " + path.what, std::move(all), p.rounds, 10) && allMet;
      if (path.ext == ".png") allMet = ComparePngSize(out + "-cals.png", out + "-gm.png") && allMet;
    }
    if (!tiffcp.empty()) {
      std::vector<Contender> all;
      all.emplace_back("cals convert", Argv{cals, "convert", p.tif, out + "-cals-g4.tif"});
      all.emplace_back("tiffcp -c g4", Argv{tiffcp, "-c", "g4", p.tif, out + "-tiffcp.tif"});
      allMet = ComparePath(p.name + ": TIFF G4 to TIFF G4", std::move(all), p.rounds, 1) && allMet;
    }
  }

  // Batch: 200 copies of the page, one core against all.
  fs::create_directories(dir + "/batch-in");
  std::vector<std::string> inputs;
  for (int i = 0; i < 200; ++i) {
    const std::string copy = dir + "/batch-in/page" + std::to_string(i) + ".cal";
    fs::copy_file(pages[0].cal, copy);
    inputs.push_back(copy);
  }
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::printf("batch: 200 pages to PBM, median of 3 runs\n");
  std::optional<double> one, all;
  for (const char* jobs : {"1", ""}) {
    std::vector<double> ms;
    for (int r = 0; r < 3; ++r) {
      fs::remove_all(dir + "/batch-out");
      fs::create_directories(dir + "/batch-out");
      Argv args = {cals, "convert", "--format", "pbm", "-o", dir + "/batch-out"};
      if (*jobs != '\0') args.insert(args.end(), {"-j", jobs});
      args.insert(args.end(), inputs.begin(), inputs.end());
      if (const auto t = TimeMs(args)) ms.push_back(*t);
    }
    if (ms.empty()) continue;
    const double t = Median(ms);
    (*jobs != '\0' ? one : all) = t;
    std::printf("  -j %-3s %8.1f ms  (%.1f ms per page)\n", *jobs != '\0' ? jobs : std::to_string(cores).c_str(), t,
                t / 200);
  }
  if (one && all) std::printf("  speed-up with %u cores: %.1fx\n", cores, *one / *all);

  fs::remove_all(dir);
  std::printf(allMet ? "every path at its target\n" : "some path below its target\n");
  return 0;
}
