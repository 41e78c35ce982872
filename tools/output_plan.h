// Checking every output of a conversion run against every input and every other output, before anything is written.
#pragma once

#include <string>
#include <vector>

namespace cals_tool {

// One conversion of a run: a single `convert INPUT OUTPUT` is a run of one.
struct BatchItem {
  std::string input;
  std::string output;
};

// For each item, why it must not run, or an empty string when it may. An
// output is refused when it is the same file (device and inode, through any
// path or link) as any input of the run, when it resolves to the same place
// as an earlier item's output, or when it cannot be replaced (ResolveOutput).
std::vector<std::string> PlanOutputs(const std::vector<BatchItem>& pairs);

}  // namespace cals_tool
