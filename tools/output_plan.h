// Checking every output of a conversion run against every input and every other output, before anything is written.
// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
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

// Plans items group by group, each group against every group planned before
// it: a batch's groups (its file operands, then each walked folder) all meet.
class OutputPlanner {
 public:
  using FileId = std::pair<dev_t, ino_t>;
  // Where an output lands: two paths with the same place write one file,
  // whether or not it or its folders exist yet.
  using Place = std::string;

  // For each item, why it must not run, or an empty string when it may. An
  // output is refused when it is the same file (device and inode, through any
  // path or link) as any input planned so far, when it resolves to the same
  // place as an earlier item's output, or when it cannot be replaced
  // (ResolveOutput). AddInputs, then PlanOutputs of the items in order.
  std::vector<std::string> Plan(const std::vector<BatchItem>& items);

  // The two steps of Plan, so that a group's items can be handed out as their
  // outputs are planned: every input of the group is known first (an output
  // may be the input of a later item), then the outputs of the items, a few
  // at a time and in order, each against every input known and every output
  // planned before it. AddInputs gives the identities of each item's inputs,
  // for PlanOutputs.
  std::vector<std::vector<FileId>> AddInputs(const std::vector<BatchItem>& items);
  std::vector<std::string> PlanOutputs(std::span<const BatchItem> items, std::span<const std::vector<FileId>> inputsOf);

 private:
  // The output's path with every link of its folders resolved, as far as they exist.
  std::optional<Place> PlaceOf(const std::string& directory, const std::string& name);

  std::map<FileId, std::string> inputs_;  // the name of each file read, as the first item gives it
  std::map<Place, std::string> places_;   // the item that writes there
  std::map<std::string, std::optional<std::filesystem::path>> folders_;  // each output folder, resolved
};

// The items of one run, planned together.
std::vector<std::string> PlanOutputs(const std::vector<BatchItem>& items);

}  // namespace cals_tool
