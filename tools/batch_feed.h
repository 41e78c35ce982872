// The items of a batch as they are found: operands and walked folders, outputs placed below DIR, each group planned.
// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/file_kind.h"
#include "tools/output_plan.h"

namespace cals_tool {

// An item and what becomes of it before it runs: a refusal (PlanOutputs,
// or an operand that cannot be taken), or a skip.
struct PlannedItem {
  BatchItem item;
  std::string refusal;  // counted as failed
  std::string skipped;  // why it is left out, not a failure ("output exists")
  std::size_t group = 0;  // the planning group it was found in (BatchQueue::WaitPlanned)
};

// Items handed from the one thread that finds them to the workers.
class BatchQueue {
 public:
  void Push(std::vector<PlannedItem> items);
  // Once closed, Pop gives nothing when the queue is empty.
  void Close();
  // The next item, waiting while the queue is empty and still open.
  std::optional<PlannedItem> Pop();
  std::size_t Found() const;
  // The items of a group are pushed as they are planned, the group's last
  // ones after GroupPlanned(); WaitPlanned returns once `group` is planned
  // whole (or the queue is closed), so that nothing of the group is written
  // before every output of it has been checked against the others.
  void GroupPlanned();
  void WaitPlanned(std::size_t group) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable ready_;
  std::deque<PlannedItem> items_;
  std::size_t found_ = 0;
  std::size_t plannedGroups_ = 0;
  bool closed_ = false;
};

struct FeedSettings {
  std::string outputDir;
  FileKind kind = FileKind::Png;
  bool recursive = false;     // -r: walk folder operands
  bool skipExisting = false;  // an output that exists is left as it is
};

// The common folder of the operands (a folder operand itself, where
// isFolder says so, a file's own folder), lexically, as absolute paths
// against `cwd`: outputs keep the inputs' folders below it.
std::string CommonFolder(const std::vector<std::string>& operands, const std::vector<bool>& isFolder,
                         const std::filesystem::path& cwd);

// DIR/<input's folder below `base`>/<input's name without its extension
// (and a .gz)><extension of kind>, the input taken against `cwd`.
std::string BatchOutputPath(const std::string& dir, const std::string& base, const std::string& input, FileKind kind,
                            const std::filesystem::path& cwd);

// Pushes every item of the operands and closes the queue. File operands
// are planned together first; each walked folder's files (every regular
// file, whatever its name, in name order) are planned together, every input
// first, then the outputs in order, pushed a few at a time as they are
// planned; an item's conversion writes nothing before its whole group is
// planned (WaitPlanned), so that of two inputs of one folder that would give
// one output the later is refused before either is written; each group is
// also planned against the groups before it (a file operand and the same
// folder walked).
// The output folder is not walked. A folder operand without -r is refused.
void FeedBatch(const std::vector<std::string>& operands, const FeedSettings& settings, BatchQueue& queue);

}  // namespace cals_tool
