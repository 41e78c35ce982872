// Band landing as the kernel answers it: a writeback error syncfs does not report, a file system syncfs does not make durable.
// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/output_band.h"

namespace {
// The descriptor whose writeback the disk refused; -1: none.
int g_failedWriteback = -1;
// Whether every file system is reported as FUSE, and the descriptors fsync was called for.
bool g_fuse = false;
std::set<int> g_fsynced;
constexpr long kFuseMagic = 0x65735546;
}  // namespace

// A FUSE mount, whose syncfs the kernel answers without asking the server
// (only virtiofs passes it on); fsync reaches the server.
extern "C" int fstatfs(int fd, struct statfs* st) {
  const int result = static_cast<int>(::syscall(SYS_fstatfs, fd, st));
  if (result == 0 && g_fuse) st->f_type = kFuseMagic;
  return result;
}

// The kernel's per-descriptor report of a writeback error, as this program
// sees it: fsync and a wait on the writeback give EIO for the refused file.
// syncfs is left as it is: it gives a descriptor only the errors since it
// was opened (or not yet seen by anyone), so once an earlier band's sync or
// another program has seen the error, a band's syncfs through a later-opened
// output succeeds.
extern "C" int fsync(int fd) {
  g_fsynced.insert(fd);
  if (fd == g_failedWriteback) {
    errno = EIO;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int sync_file_range(int fd, off64_t offset, off64_t bytes, unsigned int flags) {
  if (fd == g_failedWriteback && (flags & (SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WAIT_AFTER)) != 0) {
    errno = EIO;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_sync_file_range, fd, offset, bytes, flags));
}

namespace {
namespace fs = std::filesystem;

TEST(BandWriteback, AnOutputWhoseWritebackFailedIsNotLandedWhenItsFileSystemSyncsClean) {
  std::string pattern = (fs::temp_directory_path() / "cals-band-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::string work = pattern;
  const std::string names[] = {"/1.pbm", "/2.pbm", "/3.pbm"};
  std::vector<cals_tool::BandOutput> band;
  for (const std::string& name : names) {
    auto out = std::make_unique<cals_tool::PendingOutput>(work + name);
    ASSERT_EQ(::write(out->Descriptor(), name.data(), name.size()), static_cast<ssize_t>(name.size()));
    band.push_back({std::move(out), std::nullopt});
  }
  g_failedWriteback = band[1].output->Descriptor();
  for (cals_tool::BandOutput& entry : band) cals_tool::StartLanding(entry);
  cals_tool::LandTogether(band);
  g_failedWriteback = -1;
  for (std::size_t i = 0; i < band.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(band[i].failure.has_value(), i == 1);
    EXPECT_EQ(fs::exists(work + names[i]), i != 1);
  }
  band.clear();
  std::size_t left = 0;
  for (const auto& entry : fs::directory_iterator(work)) left += entry.path().filename().string().starts_with(".");
  EXPECT_EQ(left, 0u) << "a temporary was left behind";
  fs::remove_all(work);
}

// On a file system whose syncfs does not reach its storage, each output is
// fsynced, as one landed alone is.
TEST(BandWriteback, OutputsOnAFileSystemWhoseSyncfsStopsInTheKernelAreEachFsynced) {
  std::string pattern = (fs::temp_directory_path() / "cals-band-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::string work = pattern;
  std::vector<cals_tool::BandOutput> band;
  for (const char* name : {"/1.pbm", "/2.pbm", "/3.pbm"}) {
    auto out = std::make_unique<cals_tool::PendingOutput>(work + name);
    ASSERT_EQ(::write(out->Descriptor(), name, 6), 6);
    band.push_back({std::move(out), std::nullopt});
  }
  g_fuse = true;
  g_fsynced.clear();
  for (cals_tool::BandOutput& entry : band) cals_tool::StartLanding(entry);
  std::vector<int> descriptors;
  for (const cals_tool::BandOutput& entry : band) descriptors.push_back(entry.output->Descriptor());
  cals_tool::LandTogether(band);
  g_fuse = false;
  for (std::size_t i = 0; i < band.size(); ++i) {
    EXPECT_FALSE(band[i].failure.has_value()) << i;
    EXPECT_EQ(g_fsynced.count(descriptors[i]), 1u) << "output " << i << " was not fsynced";
  }
  band.clear();
  fs::remove_all(work);
}

}  // namespace
