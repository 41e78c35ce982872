// Runs a program from an argument vector (never through a shell) and collects its exit status and output.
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

inline ProcessResult RunProgram(const std::vector<std::string>& argv, RunLimits limits = {}) {
  namespace fs = std::filesystem;
  std::string dir = (fs::temp_directory_path() / "cals-run-XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) return {};
  const std::string outPath = dir + "/out", errPath = dir + "/err";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    if (limits.maxFileBytes != RLIM_INFINITY) {
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit lim{limits.maxFileBytes, limits.maxFileBytes};
      ::setrlimit(RLIMIT_FSIZE, &lim);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ProcessResult r;
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  r.out = Slurp(outPath);
  r.err = Slurp(errPath);
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return r;
}

}  // namespace cals_test
