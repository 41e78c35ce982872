// CalsCli: a test fixture that runs the cals program of a fresh ToolTree, and the file helpers its tests share.
// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/tools/run_process.h"
#include "tests/tools/tool_tree.h"

namespace cals_test {

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Files in `dir` whose names start with a dot: leftover temporaries.
inline int Temporaries(const std::string& dir) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) n += e.path().filename().string().starts_with(".");
  return n;
}

class CalsCli : public ::testing::Test {
 protected:
  ToolTree tree;
  std::string work = tree.Work();
  ProcessResult Cals(std::vector<std::string> args, RunLimits limits = {}) {
    args.insert(args.begin(), tree.Program());
    return RunProgram(args, limits);
  }
};

}  // namespace cals_test
