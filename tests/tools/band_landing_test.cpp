// Outputs landed in bands: one that cannot land leaves the others, a kill mid-batch shows only whole outputs.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "tests/tools/cli_fixture.h"
#include "tests/tools/bitmap_fixtures.h"
#include "tests/tools/run_process.h"
#include "tests/tools/tool_tree.h"
#include "tools/output_band.h"
#include "tools/output_committer.h"

namespace {
using namespace cals_test;
namespace fs = std::filesystem;

// A finished temporary for `path`, holding `bytes`.
std::unique_ptr<cals_tool::PendingOutput> Written(const std::string& path, const std::string& bytes) {
  auto out = std::make_unique<cals_tool::PendingOutput>(path);
  EXPECT_EQ(::write(out->Descriptor(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  return out;
}

// The temporary swapped for a link to `victim` after it was written, as by
// someone who can write the folder: that output must not land. Only the
// temporary of a target being replaced has a name to swap.
void SwapForLink(const cals_tool::PendingOutput& out, const std::string& victim) {
  ASSERT_TRUE(out.Named());
  const std::string temp = out.Directory() + "/" + out.TempName();
  fs::remove(temp);
  fs::create_symlink(victim, temp);
}

TEST(BandLanding, AnOutputThatCannotLandLeavesTheOthersOfItsBandLandingInEveryFolder) {
  ToolTree tree;
  const std::string work = tree.Work();
  for (const char* dir : {"/a", "/b"}) fs::create_directories(work + dir);
  WriteFile(work + "/victim", "victim");
  const std::string names[] = {"/a/1.pbm", "/a/2.pbm", "/b/3.pbm", "/b/4.pbm", "/a/5.pbm"};
  WriteFile(work + names[1], "replaced");
  std::vector<cals_tool::BandOutput> band;
  for (const std::string& name : names) band.push_back({Written(work + name, "P4 " + name), std::nullopt});
  SwapForLink(*band[1].output, work + "/victim");
  for (cals_tool::BandOutput& entry : band) cals_tool::StartLanding(entry);
  cals_tool::LandTogether(band);
  for (std::size_t i = 0; i < band.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(band[i].failure.has_value(), i == 1);
    EXPECT_FALSE(fs::is_symlink(work + names[i]));
    EXPECT_EQ(Slurp(work + names[i]), i != 1 ? "P4 " + names[i] : "replaced");
  }
  ASSERT_TRUE(band[1].failure);
  EXPECT_NE(std::string(band[1].failure->what()).find("was replaced by another"), std::string::npos)
      << band[1].failure->what();
  band.clear();
  EXPECT_EQ(Slurp(work + "/victim"), "victim");
  EXPECT_EQ(Temporaries(work + "/a") + Temporaries(work + "/b"), 0);
}

// More outputs than two bands hold, handed over from several threads at
// once: each is reported once, after it landed, and only the swapped one fails.
TEST(BandLanding, EveryOutputHandedOverIsReportedOnceAfterItLanded) {
  ToolTree tree;
  const std::string work = tree.Work();
  WriteFile(work + "/victim", "victim");
  constexpr int kThreads = 4, kEach = static_cast<int>(cals_tool::kBandOutputs) / 2 + 7;
  std::mutex mutex;
  std::map<std::string, std::string> reported;  // output: "" when landed, else the failure
  const std::string swapped = work + "/t2-3.pbm";
  {
    cals_tool::OutputCommitter committer;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        for (int i = 0; i < kEach; ++i) {
          const std::string path = work + "/t" + std::to_string(t) + "-" + std::to_string(i) + ".pbm";
          if (path == swapped) WriteFile(path, "replaced");
          auto out = Written(path, path);
          if (path == swapped) SwapForLink(*out, work + "/victim");
          committer.Hand(std::move(out), [&, path](const cals_tool::ToolError* failure) {
            std::lock_guard lock(mutex);
            EXPECT_EQ(Slurp(path), failure == nullptr ? path : "replaced") << path;
            EXPECT_TRUE(reported.emplace(path, failure ? failure->what() : "").second) << path << " twice";
          });
        }
      });
    for (std::thread& t : threads) t.join();
    committer.Finish();
  }
  ASSERT_EQ(reported.size(), static_cast<std::size_t>(kThreads * kEach));
  for (const auto& [path, failure] : reported) {
    EXPECT_EQ(failure.empty(), path != swapped) << path << ": " << failure;
    EXPECT_EQ(Slurp(path), path != swapped ? path : "replaced");
  }
  EXPECT_EQ(Temporaries(work), 0);
  EXPECT_EQ(Slurp(work + "/victim"), "victim");
}

class BandBatch : public CalsCli {
 protected:
};

// Stopped once outputs have begun to land, while others wait in a band: a
// terminating signal removes every temporary and gives its status; killed
// outright (no handler runs), the batch still shows only outputs that are
// whole. A rerun with --skip-existing finishes the rest, each as the source.
// The batch is long enough after its first output lands (72 pages on two
// threads, about a tenth of a second here) that a loaded machine's delay in
// seeing that output does not let it finish before the signal.
TEST_F(BandBatch, AStopMidBatchLeavesOnlyWholeOutputsAndARerunResumesIt) {
  constexpr int kPages = 72;
  fs::create_directories(work + "/in");
  std::vector<std::string> inputs;
  for (int i = 0; i < kPages; ++i) {
    inputs.push_back(work + "/in/r" + std::to_string(100 + i) + ".pbm");
    WriteFile(inputs.back(), PbmBytes(RandomBitmap(1500, 1200, static_cast<std::uint32_t>(i))));
  }
  auto landed = [&] {
    int n = 0;
    for (const auto& e : fs::directory_iterator(work + "/out")) n += !e.path().filename().string().starts_with(".");
    return n;
  };
  for (const auto& [signal, status] : {std::pair{SIGKILL, -1}, {SIGTERM, 143}, {SIGINT, 130}}) {
    SCOPED_TRACE(signal);
    fs::remove_all(work + "/out");
    fs::create_directories(work + "/out");
    std::vector<std::string> args = {"convert", "--format", "png", "-o", work + "/out", "-j", "2"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    {
      std::vector<std::string> argv = args;
      argv.insert(argv.begin(), tree.Program());
      StartedProgram run(argv);
      for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
           landed() == 0 && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      ASSERT_GT(landed(), 0) << "no output appeared";
      ASSERT_EQ(::kill(run.Pid(), signal), 0);
      const ProcessResult stopped = run.Finish(30);
      EXPECT_EQ(stopped.exitCode, status) << stopped.err;
    }
    // Killed outright too: a new output's temporary has no name to leave.
    EXPECT_EQ(Temporaries(work + "/out"), 0);
    const int before = landed();
    EXPECT_LT(before, kPages) << "the batch ended before the signal";
    args.insert(args.begin() + 1, "--skip-existing");
    const ProcessResult r = Cals(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string rest = std::to_string(kPages - before);
    EXPECT_NE(r.err.find("converted " + rest + " of " + rest + " files"), std::string::npos) << r.err;
    for (const std::string& input : inputs) {
      const std::string name = fs::path(input).stem().string();
      const std::string back = work + "/" + name + ".pbm";
      ASSERT_EQ(Cals({"convert", work + "/out/" + name + ".png", back}).exitCode, 0) << name;
      EXPECT_TRUE(Slurp(back) == Slurp(input)) << name;
    }
  }
}

// --verify fails the page its coder spoils, before any rename; the other
// pages of the same bands land.
TEST(BandVerify, AFailedVerifyKeepsThatOutputOutWhileTheOthersLand) {
  ToolTree tree(RAW_FAX_LOSSY);
  const std::string work = tree.Work();
  fs::create_directories(work + "/out");
  std::vector<std::string> args = {tree.Program(), "convert", "--verify", "--format", "tiff", "-o", work + "/out",
                                   "-j", "3"};
  for (int i = 0; i < 8; ++i) {
    BitmapHandle page = RandomBitmap(40, 30, static_cast<std::uint32_t>(i));
    // The coder loses the last row: a black one is caught, a white one is no loss.
    for (int x = 0; x < 40; ++x) SetPixel(page, x, 29, i % 4 == 0);
    args.push_back(work + "/p" + std::to_string(i) + ".pbm");
    WriteFile(args.back(), PbmBytes(page));
  }
  const ProcessResult r = RunProgram(args);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("converted 6 of 8 files to tiff, 2 failed"), std::string::npos) << r.err;
  for (int i = 0; i < 8; ++i) EXPECT_EQ(fs::exists(work + "/out/p" + std::to_string(i) + ".tif"), i % 4 != 0) << i;
  EXPECT_EQ(Temporaries(work + "/out"), 0);
}

}  // namespace
