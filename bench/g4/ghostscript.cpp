// Runs gs on fax_filters.ps for one page and times its fax filters by the
// gs process's CPU clock, read from here while gs waits for its next request.
// SPDX-License-Identifier: MIT
#include "bench/g4/ghostscript.h"

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench/common/median.h"
#include "faxcoder/g4/g4.h"

extern char** environ;

namespace g4bench {
namespace {

using cals_bench::Median;

namespace fs = std::filesystem;

// The CPU time each of a round's four timings takes at least: gs's clock is
// read to the nanosecond, so the budget is for steadiness, not resolution.
constexpr double kBudgetSeconds = 0.05;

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

// A pipe's two ends, closed unless handed on.
struct Pipe {
  Pipe() {
    if (pipe2(fd, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
  }
  ~Pipe() {
    for (int f : fd)
      if (f >= 0) close(f);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int Release(int end) { return std::exchange(fd[end], -1); }
  int fd[2];
};

// gs running fax_filters.ps, its standard input and output piped to here.
class Server {
 public:
  explicit Server(const std::vector<std::string>& args) {
    Pipe requests, answers;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, requests.fd[0], 0);
    posix_spawn_file_actions_adddup2(&actions, answers.fd[1], 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int spawned = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot run gs");
    requests_ = requests.Release(1);
    answers_ = fdopen(answers.Release(0), "r");
    if (answers_ == nullptr || clock_getcpuclockid(pid_, &clock_) != 0) {
      Close();
      throw std::runtime_error("cannot follow gs");
    }
  }
  ~Server() { Close(); }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Waits for gs's next line, without its newline; throws when gs has ended.
  std::string ReadLine() {
    char line[256];
    if (std::fgets(line, sizeof line, answers_) == nullptr) throw std::runtime_error("gs ended early");
    std::string s(line);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }

  // Keeps gs on one CPU.
  void MoveTo(int cpu) const {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (sched_setaffinity(pid_, sizeof one, &one) != 0) throw std::runtime_error("cannot move gs to a CPU");
  }

  // CPU seconds gs takes for `calls` calls of `request`.
  double Time(const char* request, long calls) {
    const std::string line = std::to_string(calls) + " " + request + "\n";
    const double t0 = CpuSeconds();
    if (write(requests_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
      throw std::runtime_error("gs takes no more requests");
    if (ReadLine() != "done") throw std::runtime_error(std::string("gs: ") + request + " failed");
    return CpuSeconds() - t0;
  }

  // Ends gs's input, so that it ends; its exit status (-1 when it did not
  // exit by itself).
  int Close() {
    if (requests_ >= 0) close(std::exchange(requests_, -1));
    if (answers_ != nullptr) std::fclose(std::exchange(answers_, nullptr));
    if (pid_ <= 0) return -1;
    int status = 0;
    const pid_t waited = waitpid(std::exchange(pid_, -1), &status, 0);
    return waited > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  double CpuSeconds() const {
    timespec t{};
    if (clock_gettime(clock_, &t) != 0) throw std::runtime_error("cannot read gs's CPU clock");
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
  }

  pid_t pid_ = -1;
  int requests_ = -1;
  FILE* answers_ = nullptr;
  clockid_t clock_{};
};

}  // namespace

// Seconds per call of one request, over enough calls to fill the budget
// (found from one call, which also warms gs up).
class GhostscriptPage::Timing {
 public:
  Timing(Server& gs, const char* request) : gs_(gs), request_(request) {
    const double once = gs.Time(request, 1);
    calls_ = std::max(3L, static_cast<long>(std::ceil(kBudgetSeconds / std::max(once, 1e-6))));
  }
  double PerCall() { return gs_.Time(request_, calls_) / double(calls_); }

 private:
  Server& gs_;
  const char* request_;
  long calls_;
};

struct GhostscriptPage::Process {
  ScratchDir dir;
  std::unique_ptr<Server> gs;
  std::unique_ptr<Timing> decode, decodeCopy, encode, encodeCopy;
};

GhostscriptPage::GhostscriptPage(const std::string& program, const g4::testing::Image& page,
                                 const std::vector<std::uint8_t>& coded)
    : p_(std::make_unique<Process>()) {
  const ScratchDir& dir = p_->dir;
  WriteFile(dir.File("page.raw"), page.pixels.data(), page.pixels.size());
  WriteFile(dir.File("page.g4"), coded.data(), coded.size());
  p_->gs = std::make_unique<Server>(std::vector<std::string>{
      "gs", "-q", "-dNODISPLAY", "-dNOSAFER", "-dBATCH", "-dNOPAUSE", "-dWidth=" + std::to_string(page.width),
      "-dHeight=" + std::to_string(page.height), "-sCodedFile=" + dir.File("page.g4"),
      "-sRawFile=" + dir.File("page.raw"), "-sDecodedFile=" + dir.File("decoded.raw"),
      "-sEncodedFile=" + dir.File("encoded.g4"), program});
  if (p_->gs->ReadLine() != "ready") throw std::runtime_error("gs did not start " + program);

  if (ReadFile(dir.File("decoded.raw")) != page.pixels)
    throw std::runtime_error("gs: CCITTFaxDecode gave other pixels than the page");
  const std::vector<std::uint8_t> encoded = ReadFile(dir.File("encoded.g4"));
  std::vector<std::uint8_t> check(page.pixels.size());
  const g4::DecodeResult r =
      g4::Decode(encoded.data(), encoded.size(), page.width, page.height, check.data(), page.stride, page.width);
  if (r.error != g4::Error::None || check != page.pixels)
    throw std::runtime_error("gs: CCITTFaxEncode's data does not decode to the page");
}

GhostscriptPage::~GhostscriptPage() = default;

void GhostscriptPage::Round(int cpu) {
  Process& p = *p_;
  p.gs->MoveTo(cpu);
  if (!p.decode) {
    p.decode = std::make_unique<Timing>(*p.gs, "Decode");
    p.decodeCopy = std::make_unique<Timing>(*p.gs, "DecodeCopy");
    p.encode = std::make_unique<Timing>(*p.gs, "Encode");
    p.encodeCopy = std::make_unique<Timing>(*p.gs, "EncodeCopy");
  }
  decode_.push_back(p.decode->PerCall() - p.decodeCopy->PerCall());
  encode_.push_back(p.encode->PerCall() - p.encodeCopy->PerCall());
}

GhostscriptTimes GhostscriptPage::Times() {
  if (decode_.empty()) throw std::runtime_error("gs: no round timed");
  if (p_->gs->Close() != 0) throw std::runtime_error("gs failed");
  return {Median(decode_), Median(encode_)};
}

}  // namespace g4bench
