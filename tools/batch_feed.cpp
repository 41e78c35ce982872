// Walking the operands folder by folder and planning each folder's outputs before its files are handed out.
// SPDX-License-Identifier: MIT
#include "tools/batch_feed.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <utility>

namespace cals_tool {
namespace fs = std::filesystem;

void BatchQueue::Push(std::vector<PlannedItem> items) {
  {
    std::lock_guard lock(mutex_);
    found_ += items.size();
    for (PlannedItem& item : items) items_.push_back(std::move(item));
  }
  ready_.notify_all();
}

void BatchQueue::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  ready_.notify_all();
}

std::optional<PlannedItem> BatchQueue::Pop() {
  std::unique_lock lock(mutex_);
  ready_.wait(lock, [this] { return closed_ || !items_.empty(); });
  if (items_.empty()) return std::nullopt;
  PlannedItem item = std::move(items_.front());
  items_.pop_front();
  return item;
}

std::size_t BatchQueue::Found() const {
  std::lock_guard lock(mutex_);
  return found_;
}

void BatchQueue::GroupPlanned() {
  {
    std::lock_guard lock(mutex_);
    ++plannedGroups_;
  }
  ready_.notify_all();
}

void BatchQueue::WaitPlanned(std::size_t group) const {
  std::unique_lock lock(mutex_);
  ready_.wait(lock, [&] { return closed_ || plannedGroups_ > group; });
}

namespace {

// As fs::absolute against the working folder read once for the batch,
// instead of a getcwd for every path.
fs::path Absolute(const std::string& path, const fs::path& cwd) {
  const fs::path given(path);
  return (given.is_absolute() ? given : given.empty() ? cwd : cwd / given).lexically_normal();
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class Feeder {
 public:
  Feeder(const std::vector<std::string>& operands, const std::vector<bool>& isFolder, const fs::path& cwd,
         const FeedSettings& settings, BatchQueue& queue)
      : settings_(settings), queue_(queue), cwd_(cwd), base_(CommonFolder(operands, isFolder, cwd)) {
    std::error_code ignored;
    outputFolder_ = fs::weakly_canonical(settings.outputDir, ignored);
  }

  // Plans one group of inputs and hands it out, a few items at a time as
  // their outputs are planned, so that the first conversions run while the
  // rest of a large group is planned (8 us an item: 5 ms for 600 operands).
  void Group(const std::vector<std::string>& inputs) {
    const std::size_t group = groups_++;
    std::vector<PlannedItem> planned;
    std::vector<BatchItem> toPlan;
    for (const std::string& input : inputs) {
      PlannedItem p;
      p.item = {{input}, BatchOutputPath(settings_.outputDir, base_, input, settings_.kind, cwd_)};
      p.group = group;
      struct stat st {};
      if (settings_.skipExisting && ::lstat(p.item.output.c_str(), &st) == 0) p.skipped = "output exists";
      if (p.skipped.empty()) toPlan.push_back(p.item);
      planned.push_back(std::move(p));
    }
    const std::vector<std::vector<OutputPlanner::FileId>> inputsOf = planner_.AddInputs(toPlan);
    std::vector<PlannedItem> handed;
    for (std::size_t i = 0, k = 0; i < planned.size(); ++i) {
      if (planned[i].skipped.empty()) {
        planned[i].refusal = planner_.PlanOutputs({&toPlan[k], 1}, {&inputsOf[k], 1}).front();
        ++k;
      }
      handed.push_back(std::move(planned[i]));
      if (handed.size() == kHandedTogether) queue_.Push(std::exchange(handed, {}));
    }
    if (!handed.empty()) queue_.Push(std::move(handed));
    queue_.GroupPlanned();
  }

  void Refuse(const std::string& operand, const std::string& why) {
    PlannedItem p;
    p.item = {{operand}, std::string()};
    p.refusal = why;
    p.group = groups_;
    queue_.Push({std::move(p)});
  }

  // Depth first, names in order; each folder's files one group.
  void Walk(const fs::path& folder) {
    std::error_code error;
    std::vector<fs::path> files, folders;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      const fs::directory_entry& entry = *it;
      std::error_code statError;
      if (entry.is_directory(statError) && !entry.is_symlink(statError)) {
        std::error_code ignored;
        if (fs::weakly_canonical(entry.path(), ignored) != outputFolder_) folders.push_back(entry.path());
      } else if (entry.is_regular_file(statError)) {
        files.push_back(entry.path());
      }
    }
    if (error) {
      Refuse(folder.string(), "cannot read the folder: " + error.message());
      return;
    }
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    if (!files.empty()) {
      std::vector<std::string> names;
      for (const fs::path& f : files) names.push_back(f.string());
      Group(names);
    }
    for (const fs::path& f : folders) Walk(f);
  }

  const FeedSettings& settings_;
  BatchQueue& queue_;
  fs::path cwd_;
  std::string base_;
  fs::path outputFolder_;
  OutputPlanner planner_;  // every group against the groups before it
  std::size_t groups_ = 0;
  // Items pushed at once while a group is planned: enough that each push
  // wakes the workers for a batch of them, few enough that they begin at once.
  static constexpr std::size_t kHandedTogether = 16;
};

}  // namespace

std::string CommonFolder(const std::vector<std::string>& operands, const std::vector<bool>& isFolder,
                         const fs::path& cwd) {
  std::optional<fs::path> common;
  for (std::size_t i = 0; i < operands.size(); ++i) {
    const fs::path absolute = Absolute(operands[i], cwd);
    const fs::path folder = isFolder[i] ? absolute : absolute.parent_path();
    if (!common) {
      common = folder;
      continue;
    }
    fs::path shared;
    for (auto a = common->begin(), b = folder.begin(); a != common->end() && b != folder.end() && *a == *b; ++a, ++b)
      shared /= *a;
    common = shared;
  }
  return common ? common->string() : std::string("/");
}

std::string BatchOutputPath(const std::string& dir, const std::string& base, const std::string& input, FileKind kind,
                            const fs::path& cwd) {
  const fs::path absolute = Absolute(input, cwd);
  std::string name = absolute.filename().string();
  if (name.size() > 3 && name.ends_with(".gz")) name.resize(name.size() - 3);
  if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  const fs::path below = absolute.parent_path().lexically_relative(base);
  fs::path out = fs::path(dir.empty() ? "." : dir);
  if (!below.empty() && below != ".") out /= below;
  return (out / (name + std::string(RowOf(kind).extensions[0]))).string();
}

void FeedBatch(const std::vector<std::string>& operands, const FeedSettings& settings, BatchQueue& queue) {
  std::vector<bool> isFolder;
  for (const std::string& operand : operands) isFolder.push_back(IsFolder(operand));
  std::error_code noFolder;  // the working folder is gone: relative paths stay as given
  const fs::path cwd = fs::current_path(noFolder);
  Feeder feeder(operands, isFolder, cwd, settings, queue);
  std::vector<std::string> files;
  for (std::size_t i = 0; i < operands.size(); ++i)
    if (!isFolder[i]) files.push_back(operands[i]);
  if (!files.empty()) feeder.Group(files);
  for (std::size_t i = 0; i < operands.size(); ++i) {
    if (!isFolder[i]) continue;
    if (settings.recursive) {
      feeder.Walk(fs::path(operands[i]));
    } else {
      feeder.Refuse(operands[i], "is a folder (-r walks folders)");
    }
  }
  queue.Close();
}

}  // namespace cals_tool
