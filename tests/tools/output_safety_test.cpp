// What a conversion may replace: the run's inputs, devices, FIFOs, links, read-only files, long names; signals.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/tools/cli_fixture.h"
#include "tests/tools/bitmap_fixtures.h"
#include "tests/tools/run_process.h"
#include "tests/tools/tool_tree.h"
#include "tools/guarded_redirects.h"
#include "tools/pending_output.h"
#include "tools/tool_error.h"

namespace {
using namespace cals_test;
namespace fs = std::filesystem;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mode;
}

class OutputSafety : public CalsCli {
 protected:
  std::string page = work + "/page.pbm";
  void SetUp() override { WriteFile(page, PbmBytes(RandomBitmap(300, 200, 3))); }
  // `name` in work/, converted from the page.
  std::string Made(const std::string& name) {
    const std::string path = work + "/" + name;
    EXPECT_EQ(Cals({"convert", page, path}).exitCode, 0) << path;
    return path;
  }
};

TEST_F(OutputSafety, ABatchWritesNoOutputThatIsOneOfItsInputsOrAnotherOutput) {
  fs::create_directories(work + "/in");
  fs::create_directories(work + "/out");
  const std::string ct2 = Made("a.ct2"), cal = Made("a.cal"), second = Made("in/b.cal");
  // The output of in/b.cal (outputs keep the inputs' folders below their
  // common one), leading to the input a.cal.
  fs::create_directories(work + "/out/in");
  fs::create_symlink(cal, work + "/out/in/b.cal");
  struct Case {
    std::string dir;
    std::vector<std::string> inputs;
    std::vector<std::string> says;  // one line per input, in any order
  };
  const Case cases[] = {
      // a.ct2 would become ./a.cal, the second input, which itself maps onto itself.
      {work,
       {ct2, cal},
       {ct2 + ": output " + work + "/a.cal is the input " + cal,
        cal + ": output " + work + "/a.cal is the input file itself"}},
      {work + "/out", {second, cal}, {second + ": output " + work + "/out/in/b.cal is the input " + cal}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    const std::string before = Slurp(cal);
    std::vector<std::string> args = {"convert", "--format", "cals1", "-o", c.dir, "-j", "2"};
    args.insert(args.end(), c.inputs.begin(), c.inputs.end());
    const ProcessResult r = Cals(args);
    EXPECT_EQ(r.exitCode, 1);
    for (const std::string& line : c.says) EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
    EXPECT_EQ(Slurp(cal), before);
  }
  EXPECT_TRUE(fs::is_symlink(work + "/out/in/b.cal"));
}

TEST_F(OutputSafety, OnlyRegularFilesAreReplacedAndLinksAreFollowedToTheirTarget) {
  ASSERT_EQ(::mkfifo((work + "/fifo.png").c_str(), 0644), 0);
  // A node like /dev/null, made here so that a fault replaces only the copy.
  ASSERT_EQ(::mknod((work + "/null.png").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << "needs CAP_MKNOD";
  fs::create_directories(work + "/dir.png");
  const std::pair<const char*, const char*> refused[] = {
      {"fifo.png", "is a FIFO"}, {"null.png", "is a character device"}, {"dir.png", "is a directory"}};
  for (const auto& [name, says] : refused) {
    SCOPED_TRACE(name);
    const std::string target = work + "/" + name;
    const mode_t kind = ModeOf(target) & S_IFMT;
    const ProcessResult r = Cals({"convert", page, target});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(page + ": output " + target + " " + says), std::string::npos) << r.err;
    EXPECT_EQ(ModeOf(target) & S_IFMT, kind);
  }
  // A chain of two links, the first relative, into another directory; and a
  // link whose target does not exist yet.
  fs::create_directories(work + "/real");
  WriteFile(work + "/real/target.png", "old");
  fs::create_symlink("real/target.png", work + "/hop.png");
  fs::create_symlink(work + "/hop.png", work + "/link.png");
  fs::create_symlink(work + "/real/new.png", work + "/dangling.png");
  for (const auto& [link, target] : {std::pair{"link.png", "real/target.png"}, {"dangling.png", "real/new.png"}}) {
    SCOPED_TRACE(link);
    const ProcessResult r = Cals({"convert", page, work + "/" + link});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(work + "/" + link));
    EXPECT_TRUE(Slurp(work + "/" + target).starts_with("\x89PNG"));
  }
  EXPECT_TRUE(fs::is_symlink(work + "/hop.png"));
  EXPECT_EQ(Temporaries(work), 0);
  EXPECT_EQ(Temporaries(work + "/real"), 0);
}

TEST_F(OutputSafety, AReplacedFileKeepsItsPermissionsAndAReadOnlyOneIsRefused) {
  const std::pair<mode_t, bool> cases[] = {{0640, true}, {0600, true}, {0755, true}, {0444, false}, {0400, false}};
  for (const auto& [mode, replaced] : cases) {
    SCOPED_TRACE(mode);
    const std::string target = work + "/kept.cal";
    fs::remove(target);
    WriteFile(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), mode), 0);
    const ProcessResult r = Cals({"convert", page, target});
    EXPECT_EQ(r.exitCode, replaced ? 0 : 1) << r.err;
    EXPECT_EQ(ModeOf(target) & 07777, mode);
    EXPECT_EQ(Slurp(target) == "old", !replaced);
    if (!replaced) {
      EXPECT_NE(r.err.find("output " + target + " is read-only"), std::string::npos) << r.err;
    }
  }
  EXPECT_EQ(Temporaries(work), 0);
}

TEST_F(OutputSafety, ALongOutputNameStillGetsATemporaryBesideIt) {
  for (const char* ext : {".cal", ".png"}) {
    const std::string target = work + "/" + std::string(250 - 4, 'n') + ext;
    const ProcessResult r = Cals({"convert", page, target});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::exists(target));
  }
  EXPECT_EQ(Temporaries(work), 0);
}

// The named temporary of a target being replaced, swapped for a link
// between creation and commit: neither the mode change nor the rename may
// act through the link, and the file it was to replace stays as it was.
TEST(PendingOutputSwap, ATemporaryReplacedByALinkIsNotFollowedNorRenamed) {
  ToolTree tree;
  const std::string work = tree.Work();
  const std::string victim = work + "/victim", target = work + "/out.pbm";
  WriteFile(victim, "victim");
  WriteFile(target, "replaced");
  ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
  cals_tool::PendingOutput out(target);
  ASSERT_TRUE(out.Named());
  ASSERT_EQ(::write(out.Descriptor(), "P4\n", 3), 3);
  const std::string temp = work + "/" + out.TempName();
  fs::remove(temp);
  fs::create_symlink(victim, temp);
  EXPECT_THROW(out.Commit(), cals_tool::ToolError);
  EXPECT_EQ(ModeOf(victim) & 07777, 0600u);
  EXPECT_EQ(Slurp(victim), "victim");
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(Slurp(target), "replaced");
}

// A new target's temporary has no name in its folder until it lands, so
// there is none to swap: a link planted under the name it would have had is
// neither followed nor taken, and the output lands whole.
TEST(PendingOutputSwap, ANewTargetsTemporaryHasNoNameToSwap) {
  ToolTree tree;
  const std::string work = tree.Work();
  const std::string victim = work + "/victim", target = work + "/out.pbm";
  WriteFile(victim, "victim");
  ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
  cals_tool::PendingOutput out(target);
  ASSERT_EQ(::write(out.Descriptor(), "P4\n", 3), 3);
  EXPECT_FALSE(out.Named());
  EXPECT_EQ(Temporaries(work), 0);
  fs::create_symlink(victim, work + "/" + out.TempName());
  out.Commit();
  EXPECT_EQ(ModeOf(victim) & 07777, 0600u);
  EXPECT_EQ(Slurp(victim), "victim");
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(Slurp(target), "P4\n");
}

// A file of the target's name made by someone else while the conversion
// ran is replaced as an existing target is, through a named temporary
// renamed over it; nothing of that temporary is left.
TEST(PendingOutputSwap, ATargetMadeMeanwhileIsReplacedWhole) {
  ToolTree tree;
  const std::string work = tree.Work(), target = work + "/out.pbm";
  cals_tool::PendingOutput out(target);
  ASSERT_EQ(::write(out.Descriptor(), "P4\n", 3), 3);
  WriteFile(target, "made meanwhile");
  out.Commit();
  EXPECT_EQ(Slurp(target), "P4\n");
  EXPECT_EQ(Temporaries(work), 0);
}

// The codec's save is given the created file through the table; no other
// name opens, so the codec cannot be led to a second file by name.
TEST(PendingOutputSwap, TheSaveTableServesOnlyTheOpenTemporary) {
  ToolTree tree;
  const std::string work = tree.Work();
  cals_tool::PendingOutput out(work + "/x.cal");
  cals_tool::GuardedRedirects guarded(out.Descriptor(), out.TempName());
  auto& table = guarded.Table();
  namespace K = Orbimatix::Kernel;
  EXPECT_EQ(table.Open((work + "/" + out.TempName()).c_str(), K::file_mode::kCreate, K::file_access::kReadWrite, 0),
            nullptr);
  K::Stream* s = table.Open(out.TempName().c_str(), K::file_mode::kCreate, K::file_access::kReadWrite, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(table.Write(s, "abc", 3), 3u);
  table.Close(s);
  EXPECT_TRUE(guarded.Failure().empty());
  out.Commit();
  EXPECT_EQ(Slurp(work + "/x.cal"), "abc");
}

TEST_F(OutputSafety, ATerminatingSignalRemovesEveryTemporaryAndGivesItsStatus) {
  // Random pages are the slowest to code, so each keeps its temporary
  // open for a while; the signal is sent once one is seen. The outputs are
  // there from a first run, so that each is replaced through a named
  // temporary (a new one's temporary has no name: band_landing_test stops
  // such a batch).
  fs::create_directories(work + "/out");
  std::vector<std::string> inputs;
  for (int i = 0; i < 12; ++i) {
    inputs.push_back(work + "/r" + std::to_string(i) + ".pbm");
    WriteFile(inputs.back(), PbmBytes(RandomBitmap(2000, 1500, static_cast<std::uint32_t>(i))));
  }
  for (const auto& [signal, status] : {std::pair{SIGTERM, 143}, {SIGINT, 130}}) {
    SCOPED_TRACE(signal);
    fs::remove_all(work + "/out");
    fs::create_directories(work + "/out");
    std::vector<std::string> args = {tree.Program(), "convert", "--format", "cals2", "-o", work + "/out", "-j", "3"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    ASSERT_EQ(RunProgram(args).exitCode, 0);
    StartedProgram run(args);
    bool seen = false;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !seen && std::chrono::steady_clock::now() < until;) {
      seen = Temporaries(work + "/out") > 0;
      if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(seen) << "no temporary appeared";
    ASSERT_EQ(::kill(run.Pid(), signal), 0);
    const ProcessResult r = run.Finish(30);
    EXPECT_EQ(r.exitCode, status) << r.err;
    EXPECT_EQ(Temporaries(work + "/out"), 0);
    // What is there is finished.
    for (const auto& e : fs::directory_iterator(work + "/out")) {
      const std::string back = work + "/back.pbm";
      EXPECT_EQ(Cals({"convert", e.path().string(), back}).exitCode, 0) << e.path();
    }
  }
}

TEST_F(OutputSafety, ABatchGoesOnWithTheWorkersItCanStart) {
  fs::create_directories(work + "/out");
  std::vector<std::string> args = {"convert", "--format", "png", "-o", work + "/out", "-j", "4"};
  for (int i = 0; i < 6; ++i) {
    args.push_back(work + "/p" + std::to_string(i) + ".pbm");
    WriteFile(args.back(), PbmBytes(RandomBitmap(64, 48, static_cast<std::uint32_t>(i))));
  }
  // Thread stacks of 1 TiB: no system maps one, so no thread starts.
  const ProcessResult r = Cals(args, RunLimits{.stackBytes = rlim_t{1} << 40});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("converted 6 of 6 files"), std::string::npos) << r.err;
}

TEST_F(OutputSafety, AStandardOutputThatCannotBeWrittenFailsTheCommand) {
  const std::string cal = Made("a.cal");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"info", "--json", cal}, {"info", cal}, {"--help"}, {"--version"}}) {
    SCOPED_TRACE(args[0]);
    const ProcessResult r = Cals(args, RunLimits{.stdoutFile = "/dev/full"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cals: cannot write the standard output: No space left on device"), std::string::npos)
        << r.err;
  }
}

}  // namespace
