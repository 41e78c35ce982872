// Outputs keyed by their folder's resolved path plus their name; inputs by their own identity.
// SPDX-License-Identifier: MIT
#include "tools/output_plan.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "tools/output_target.h"
#include "tools/tool_error.h"

namespace cals_tool {
namespace {

// The folder's path with every link resolved, as far as it exists.
std::optional<std::filesystem::path> ResolvedFolder(const std::string& directory) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(directory, error);
  if (error) return std::nullopt;
  std::filesystem::path folder = std::filesystem::weakly_canonical(absolute, error);
  if (error) return std::nullopt;
  return folder;
}

}  // namespace

// Resolved once per folder and kept: a batch makes its output folders as it
// goes, so the key must not change when a folder appears between the
// planning of two groups; and a folder of many outputs costs its lookups once.
std::optional<OutputPlanner::Place> OutputPlanner::PlaceOf(const std::string& directory, const std::string& name) {
  auto known = folders_.find(directory);
  if (known == folders_.end()) known = folders_.emplace(directory, ResolvedFolder(directory)).first;
  if (!known->second) return std::nullopt;
  return (*known->second / name).string();
}

std::vector<std::string> PlanOutputs(const std::vector<BatchItem>& items) { return OutputPlanner().Plan(items); }

std::vector<std::string> OutputPlanner::Plan(const std::vector<BatchItem>& items) {
  return PlanOutputs(items, AddInputs(items));
}

std::vector<std::vector<OutputPlanner::FileId>> OutputPlanner::AddInputs(const std::vector<BatchItem>& items) {
  std::vector<std::vector<FileId>> inputsOf(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    for (const std::string& input : items[i].inputs) {
      struct stat st {};
      if (::stat(input.c_str(), &st) != 0) continue;  // reported when the input is read
      inputsOf[i].push_back({st.st_dev, st.st_ino});
      inputs_.emplace(inputsOf[i].back(), input);
    }
  }
  return inputsOf;
}

std::vector<std::string> OutputPlanner::PlanOutputs(std::span<const BatchItem> items,
                                                    std::span<const std::vector<FileId>> inputsOf) {
  std::vector<std::string> refusal(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string& output = items[i].output;
    OutputTarget target;
    try {
      target = ResolveOutput(output);
    } catch (const ToolError& e) {
      refusal[i] = e.what();
      continue;
    }
    if (target.exists) {
      const FileId written{target.device, target.inode};
      if (std::find(inputsOf[i].begin(), inputsOf[i].end(), written) != inputsOf[i].end()) {
        refusal[i] = "output " + output + " is the input file itself; refusing to overwrite it";
        continue;
      }
      if (auto in = inputs_.find(written); in != inputs_.end()) {
        refusal[i] = "output " + output + " is the input " + in->second + "; refusing to overwrite it";
        continue;
      }
    }
    const std::optional<Place> place = PlaceOf(target.directory, target.name);
    if (!place) continue;  // reported when the temporary is made
    auto [at, fresh] = places_.emplace(*place, items[i].Name());
    if (!fresh) refusal[i] = "output " + output + " is also the output of " + at->second;
  }
  return refusal;
}

}  // namespace cals_tool
