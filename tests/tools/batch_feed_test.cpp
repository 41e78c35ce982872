// A batch's items handed out as their group is planned: refusals on the later duplicate, writing after the whole plan.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/cli_fixture.h"
#include "tests/tools/tool_tree.h"
#include "tools/batch_feed.h"

namespace {
using namespace cals_test;
namespace fs = std::filesystem;

// More operands than are handed out at once, two of them (x.cal, x.tif)
// giving one output: a consumer takes the items as they come, and when
// WaitPlanned of their group returns every item of it has been planned.
TEST(BatchFeed, ItemsComeAsPlannedAndWritingWaitsForTheWholeGroup) {
  ToolTree tree;
  const std::string work = tree.Work();
  fs::create_directories(work + "/in");
  fs::create_directories(work + "/out");
  std::vector<std::string> operands;
  for (int i = 0; i < 100; ++i) operands.push_back(work + "/in/p" + std::to_string(100 + i) + ".cal");
  operands.push_back(work + "/in/x.cal");
  operands.push_back(work + "/in/x.tif");
  for (const std::string& operand : operands) WriteFile(operand, "any bytes: only planned here");

  cals_tool::BatchQueue queue;
  std::thread feeder([&] {
    cals_tool::FeedBatch(operands, {work + "/out", cals_tool::FileKind::Pdf, false, false}, queue);
  });
  std::vector<cals_tool::PlannedItem> taken;
  while (std::optional<cals_tool::PlannedItem> item = queue.Pop()) {
    if (taken.empty()) {
      queue.WaitPlanned(item->group);
      EXPECT_EQ(queue.Found(), operands.size()) << "the group was not planned whole";
    }
    taken.push_back(std::move(*item));
  }
  feeder.join();

  ASSERT_EQ(taken.size(), operands.size());
  for (std::size_t i = 0; i < taken.size(); ++i) {
    SCOPED_TRACE(taken[i].item.Name());
    EXPECT_EQ(taken[i].item.Name(), operands[i]) << "handed out in order";
    EXPECT_EQ(taken[i].group, 0u);
    if (operands[i].ends_with("x.tif")) {
      EXPECT_NE(taken[i].refusal.find("is also the output of " + work + "/in/x.cal"), std::string::npos)
          << taken[i].refusal;
    } else {
      EXPECT_EQ(taken[i].refusal, "");
    }
  }
}

}  // namespace
