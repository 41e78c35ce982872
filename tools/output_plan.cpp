// Outputs keyed by their nearest existing folder's identity plus the path below it; inputs by their own identity.
#include "tools/output_plan.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>

#include "tools/output_target.h"
#include "tools/tool_error.h"

namespace cals_tool {
namespace {

// The nearest folder of `directory` that exists, with the rest of the path
// below it: a batch's output folders are made only when their first file
// is written, so two outputs of one folder not made yet must still meet.
std::optional<OutputPlanner::Place> PlaceOf(const std::string& directory, const std::string& name) {
  std::error_code ignored;
  std::filesystem::path folder = std::filesystem::absolute(directory, ignored).lexically_normal();
  std::filesystem::path below = name;
  for (;;) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) return OutputPlanner::Place{st.st_dev, st.st_ino, below.string()};
    if (errno != ENOENT || folder == folder.parent_path()) return std::nullopt;
    below = folder.filename() / below;
    folder = folder.parent_path();
  }
}

}  // namespace

std::vector<std::string> PlanOutputs(const std::vector<BatchItem>& items) { return OutputPlanner().Plan(items); }

std::vector<std::string> OutputPlanner::Plan(const std::vector<BatchItem>& items) {
  std::vector<std::vector<FileId>> inputsOf(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    for (const std::string& input : items[i].inputs) {
      struct stat st {};
      if (::stat(input.c_str(), &st) != 0) continue;  // reported when the input is read
      inputsOf[i].push_back({st.st_dev, st.st_ino});
      inputs_.emplace(inputsOf[i].back(), input);
    }
  }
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
