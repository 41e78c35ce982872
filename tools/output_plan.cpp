// Outputs keyed by their nearest existing folder's identity plus the path below it; inputs by their own identity.
#include "tools/output_plan.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <tuple>

#include "tools/output_target.h"
#include "tools/tool_error.h"

namespace cals_tool {
namespace {

using FileId = std::pair<dev_t, ino_t>;
// Where an output lands: two paths with the same place write one file,
// whether or not it exists yet.
using Place = std::tuple<dev_t, ino_t, std::string>;

// The nearest folder of `directory` that exists, with the rest of the path
// below it: a batch's output folders are made only when their first file
// is written, so two outputs of one folder not made yet must still meet.
std::optional<Place> PlaceOf(const std::string& directory, const std::string& name) {
  std::error_code ignored;
  std::filesystem::path folder = std::filesystem::absolute(directory, ignored).lexically_normal();
  std::filesystem::path below = name;
  for (;;) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) return Place{st.st_dev, st.st_ino, below.string()};
    if (errno != ENOENT || folder == folder.parent_path()) return std::nullopt;
    below = folder.filename() / below;
    folder = folder.parent_path();
  }
}

}  // namespace

std::vector<std::string> PlanOutputs(const std::vector<BatchItem>& items) {
  std::map<FileId, const std::string*> inputs;  // the name of each file read, as the first item gives it
  std::vector<std::vector<FileId>> inputsOf(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    for (const std::string& input : items[i].inputs) {
      struct stat st {};
      if (::stat(input.c_str(), &st) != 0) continue;  // reported when the input is read
      inputsOf[i].push_back({st.st_dev, st.st_ino});
      inputs.emplace(inputsOf[i].back(), &input);
    }
  }
  std::vector<std::string> refusal(items.size());
  std::map<Place, std::size_t> places;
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
      if (auto in = inputs.find(written); in != inputs.end()) {
        refusal[i] = "output " + output + " is the input " + *in->second + "; refusing to overwrite it";
        continue;
      }
    }
    const std::optional<Place> place = PlaceOf(target.directory, target.name);
    if (!place) continue;  // reported when the temporary is made
    auto [at, fresh] = places.emplace(*place, i);
    if (!fresh) refusal[i] = "output " + output + " is also the output of " + items[at->second].Name();
  }
  return refusal;
}

}  // namespace cals_tool
