// process-bench SAMPLES_DIR: CALS Type 1 to PBM as whole processes, cals against the usual tools, and batch scaling.
//
// Each command runs several times; the median wall time counts. The other
// tools are run as installed (ImageMagick's own binary when /usr/bin/convert
// is a distinct program, so a wrapper earlier on PATH does not count).
// GDAL has no PBM writer: it writes PGM through -expand gray, the nearest
// it has. No asserts: the numbers are for reading.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

int Run(const std::vector<std::string>& argv) {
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

// Median milliseconds of `runs` runs, or nullopt when the command fails.
std::optional<double> MedianMs(const std::vector<std::string>& argv, int runs) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    if (Run(argv) != 0) return std::nullopt;
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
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

}  // namespace

int main(int argc, char** argv) {
  const std::string samples = argc > 1 ? argv[1] : "samples";
  const std::string cals = (fs::canonical("/proc/self/exe").parent_path() / "cals").string();
  std::string pattern = (fs::temp_directory_path() / "process-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const std::string dir = pattern;
  const std::string page = dir + "/text300.cal";
  if (Run({cals, "convert", "--dpi", "300", samples + "/text300.pbm.gz", page}) != 0) {
    std::printf("cals cannot write the page (is the fax coder built?); nothing to compare\n");
    return 0;
  }
  std::printf("page: %s (2592 x 3300, 300 dpi), CALS Type 1 to PBM, median of 7 runs\n", page.c_str());

  struct Contender {
    const char* name;
    std::vector<std::string> argv;
  };
  std::vector<Contender> others;
  if (auto p = Find("convert"); !p.empty()) others.push_back({"ImageMagick convert", {p, page, dir + "/im.pbm"}});
  if (auto p = Find("gm"); !p.empty())
    others.push_back({"GraphicsMagick gm convert", {p, "convert", "CALS:" + page, dir + "/gm.pbm"}});
  if (auto p = Find("gdal_translate"); !p.empty())
    others.push_back(
        {"GDAL gdal_translate (PGM)", {p, "-q", "-expand", "gray", "-of", "PNM", page, dir + "/gdal.pgm"}});

  const auto ours = MedianMs({cals, "convert", page, dir + "/cals.pbm"}, 7);
  if (!ours) {
    std::printf("cals convert failed\n");
    return 0;
  }
  std::printf("  %-28s %8.1f ms\n", "cals convert", *ours);
  std::optional<double> fastest;
  std::string fastestName;
  for (const Contender& c : others) {
    const auto t = MedianMs(c.argv, 7);
    if (!t) {
      std::printf("  %-28s failed\n", c.name);
      continue;
    }
    std::printf("  %-28s %8.1f ms\n", c.name, *t);
    if (!fastest || *t < *fastest) fastest = *t, fastestName = c.name;
  }

  // Batch: 200 copies of the page, one core against all.
  fs::create_directories(dir + "/batch-in");
  std::vector<std::string> inputs;
  for (int i = 0; i < 200; ++i) {
    const std::string copy = dir + "/batch-in/page" + std::to_string(i) + ".cal";
    fs::copy_file(page, copy);
    inputs.push_back(copy);
  }
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::printf("batch: 200 pages to PBM, median of 3 runs\n");
  std::optional<double> one, all;
  for (const char* jobs : {"1", ""}) {
    fs::remove_all(dir + "/batch-out");
    fs::create_directories(dir + "/batch-out");
    std::vector<std::string> args = {cals, "convert", "--format", "pbm", "-o", dir + "/batch-out"};
    if (*jobs != '\0') args.insert(args.end(), {"-j", jobs});
    args.insert(args.end(), inputs.begin(), inputs.end());
    const auto t = MedianMs(args, 3);
    (*jobs != '\0' ? one : all) = t;
    if (t)
      std::printf("  -j %-3s %8.1f ms  (%.1f ms per page)\n", *jobs != '\0' ? jobs : std::to_string(cores).c_str(), *t,
                  *t / 200);
  }
  if (one && all) std::printf("  speed-up with %u cores: %.1fx\n", cores, *one / *all);

  fs::remove_all(dir);
  if (fastest) {
    std::printf("cals is %.1fx faster than the fastest other tool (%s, %.1f ms against %.1f ms; target 10x)\n",
                *fastest / *ours, fastestName.c_str(), *fastest, *ours);
  } else {
    std::printf("no other tool installed to compare with\n");
  }
  return 0;
}
