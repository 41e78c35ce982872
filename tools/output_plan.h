// Checking every output of a conversion run against every input and every other output, before anything is written.
#pragma once

#include <string>
#include <vector>

namespace cals_tool {

// One conversion of a run: a single `convert INPUT OUTPUT` is a run of one.
// Several inputs go into one output only for a kind that holds several pages.
struct BatchItem {
  std::vector<std::string> inputs;
  std::string output;
  // The file a failure is reported for: the input, or with several the output.
  const std::string& Name() const { return inputs.size() == 1 ? inputs[0] : output; }
};

// For each item, why it must not run, or an empty string when it may. An
// output is refused when it is the same file (device and inode, through any
// path or link) as any input of the run, when it resolves to the same place
// as an earlier item's output, or when it cannot be replaced (ResolveOutput).
std::vector<std::string> PlanOutputs(const std::vector<BatchItem>& pairs);

}  // namespace cals_tool
