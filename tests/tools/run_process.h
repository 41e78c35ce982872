// Runs a program from an argument vector (never through a shell) and collects its exit status and output.
// SPDX-License-Identifier: MIT
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace cals_test {

struct ProcessResult {
  int exitCode = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

struct RunLimits {
  // RLIMIT_FSIZE for the child: writes past it fail with EFBIG, as on a
  // full disk (SIGXFSZ is ignored so the write returns the error).
  rlim_t maxFileBytes = RLIM_INFINITY;
  // RLIMIT_STACK for the child. Threads get stacks of this size, so a size
  // no system can map makes every thread creation fail, as under ulimit -u.
  rlim_t stackBytes = RLIM_INFINITY;
  // Standard output goes to this file instead of being collected.
  std::string stdoutFile = {};
};

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Searches PATH for a program; empty when it is not installed.
inline std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// A program started in the background, its output collected in a scratch
// directory; Finish() waits for it (bounded) and gives the result.
class StartedProgram {
 public:
  StartedProgram(const std::vector<std::string>& argv, const RunLimits& limits = {}) {
    namespace fs = std::filesystem;
    dir_ = (fs::temp_directory_path() / "cals-run-XXXXXX").string();
    if (::mkdtemp(dir_.data()) == nullptr) return;
    const std::string outPath = limits.stdoutFile.empty() ? dir_ + "/out" : limits.stdoutFile;
    const std::string errPath = dir_ + "/err";
    pid_ = ::fork();
    if (pid_ == 0) {
      const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(err, STDERR_FILENO);
      if (limits.maxFileBytes != RLIM_INFINITY) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit lim{limits.maxFileBytes, limits.maxFileBytes};
        ::setrlimit(RLIMIT_FSIZE, &lim);
      }
      if (limits.stackBytes != RLIM_INFINITY) {
        rlimit lim{limits.stackBytes, limits.stackBytes};
        ::setrlimit(RLIMIT_STACK, &lim);
      }
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    collectOut_ = limits.stdoutFile.empty();
  }
  ~StartedProgram() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  pid_t Pid() const { return pid_; }

  // Waits up to `seconds`; a program still running then is killed and
  // reported with exitCode -1, as is one that did not exit normally.
  ProcessResult Finish(int seconds = 120) {
    ProcessResult r;
    int status = 0;
    bool exited = false;
    for (int waited = 0; pid_ > 0 && waited <= seconds * 500; ++waited) {
      const pid_t got = ::waitpid(pid_, &status, WNOHANG);
      if (got == pid_) {
        exited = true;
        break;
      }
      if (got < 0) break;
      ::usleep(2000);
    }
    if (exited) {
      reaped_ = true;
      if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    }
    if (collectOut_) r.out = Slurp(dir_ + "/out");
    r.err = Slurp(dir_ + "/err");
    return r;
  }

 private:
  std::string dir_;
  pid_t pid_ = -1;
  bool reaped_ = false;
  bool collectOut_ = true;
};

inline ProcessResult RunProgram(const std::vector<std::string>& argv, RunLimits limits = {}) {
  return StartedProgram(argv, limits).Finish();
}

}  // namespace cals_test
