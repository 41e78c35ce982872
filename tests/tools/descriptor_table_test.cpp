// The descriptor table grown ahead of a batch's threads: as large as asked, within the limit, nothing left open.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/descriptor_table.h"

namespace {

// The slots the kernel has allocated for the process's descriptors.
std::size_t TableSlots() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("FDSize:")) return std::stoul(line.substr(7));
  ADD_FAILURE() << "no FDSize in /proc/self/status";
  return 0;
}

std::size_t OpenDescriptors() {
  const auto entries = std::filesystem::directory_iterator("/proc/self/fd");
  return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
}

std::size_t SoftLimit() {
  rlimit limit {};
  EXPECT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  return limit.rlim_cur;
}

TEST(DescriptorTable, GrowsToTheSlotsAskedWithinTheLimitAndLeavesNothingOpen) {
  const std::size_t open = OpenDescriptors();
  const std::size_t asked = std::max<std::size_t>(TableSlots() * 4, 700);
  cals_tool::ReserveDescriptorSlots(asked);
  EXPECT_GE(TableSlots(), std::min(asked, SoftLimit()));
  EXPECT_EQ(OpenDescriptors(), open);
  // Beyond the limit: the table reaches the limit, and the call neither fails nor leaves a descriptor.
  cals_tool::ReserveDescriptorSlots(SoftLimit() + 1000);
  EXPECT_GE(TableSlots(), std::min<std::size_t>(SoftLimit(), 1u << 20));
  EXPECT_EQ(OpenDescriptors(), open);
}

}  // namespace
