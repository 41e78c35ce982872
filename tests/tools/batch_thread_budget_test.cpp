// -j N as a thread budget: a batch to PNG or CALS runs N threads of work in all, not N files on every core each.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/tools/cli_fixture.h"

namespace {
using namespace cals_test;

// The Threads line of /proc/PID/status; 0 once the process is gone or a zombie.
int ThreadsOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  int threads = 0;
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("State:") && line.find('Z') != std::string::npos) return 0;
    if (line.starts_with("Threads:")) threads = std::stoi(line.substr(8));
  }
  return threads;
}

// Watched while it runs: besides its N workers a batch has the thread that
// feeds it and the one that lands its outputs, and no more (each page's
// deflate once ran on cores / N threads of its own; a large page's G4 is
// coded in bands on pooled workers only outside a batch).
TEST_F(CalsCli, BatchRunsJobsThreadsOfWork) {
  struct Case {
    const char* format;
    const char* sample;  // a page that one conversion codes on several threads
    const char* suffix;
  };
  const Case cases[] = {{"png", "text300.cal", ".cal"}, {"cals1", "text300.pbm.gz", ".pbm.gz"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const std::string in = work + "/in-" + c.format, out = work + "/out-" + c.format;
    std::filesystem::create_directory(in);
    std::filesystem::create_directory(out);
    std::vector<std::string> args = {tree.Program(), "convert", "--format", c.format, "-o", out, "-j", "2"};
    for (int i = 0; i < 40; ++i) {
      const std::string page = in + "/page" + std::to_string(i) + c.suffix;
      std::filesystem::copy_file(std::string(CALS_SAMPLES_DIR) + "/" + c.sample, page);
      args.push_back(page);
    }
    StartedProgram batch(args);
    int most = 0;
    for (int seen = ThreadsOf(batch.Pid()); seen != 0; seen = ThreadsOf(batch.Pid())) most = std::max(most, seen);
    const ProcessResult r = batch.Finish();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator()), 40);
    EXPECT_GE(most, 1) << "the batch was never seen running";
    EXPECT_LE(most, 2 + 2) << "threads of a -j 2 batch";
  }
}

}  // namespace
