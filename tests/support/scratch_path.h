// A file name in the temporary folder that no other test process uses: test runs from several builds share /tmp.
// SPDX-License-Identifier: MIT
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace cals_test {

// `stem`-PID`extension`: distinct between processes, the same for one test
// binary's calls (each test removes its file before the next uses it).
inline std::string ScratchPath(const std::string& stem, const std::string& extension) {
  return (std::filesystem::temp_directory_path() / (stem + "-" + std::to_string(::getpid()) + extension)).string();
}

}  // namespace cals_test
