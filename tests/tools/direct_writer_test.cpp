// Outputs written past the page cache: the same bytes on a disk file and a memory file, appended in any pieces.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_path.h"
#include "tools/direct_writer.h"

namespace {

std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 4093);
  return bytes;
}

std::vector<std::uint8_t> Contents(int fd) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)));
  EXPECT_EQ(::pread(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  return bytes;
}

// A file on the disk takes the direct writes; a memory file (tmpfs) may
// refuse them and takes every byte through the page cache instead.
TEST(DirectWriter, WritesTheBytesAsGivenOnAnyFileSystem) {
  const std::string diskPath = cals_test::ScratchPath("direct-writer-test", ".bin");
  const std::size_t sizes[] = {0, 1, 4095, 4096, std::size_t{1} << 20, (std::size_t{1} << 20) + 1,
                               (std::size_t{3} << 20) + 17};
  const std::size_t pieces[] = {1, 333, std::size_t{1} << 20, std::size_t{5} << 20};
  for (const bool onDisk : {true, false})
    for (const std::size_t size : sizes)
      for (const std::size_t piece : pieces) {
        SCOPED_TRACE(testing::Message() << (onDisk ? "disk" : "memory") << " file, " << size << " bytes in pieces of "
                                        << piece);
        if (size > 5000 && piece == 1) continue;  // a byte at a time says nothing more on big files
        const int fd = onDisk ? ::open(diskPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)
                              : ::memfd_create("direct-writer-test", MFD_CLOEXEC);
        ASSERT_GE(fd, 0);
        const int flags = ::fcntl(fd, F_GETFL);
        const std::vector<std::uint8_t> data = Pattern(size);
        {
          cals_tool::DirectWriter out(fd, "test file", true);
          for (std::size_t at = 0; at < size; at += piece) out.Append(data.data() + at, std::min(piece, size - at));
          out.Finish();
        }
        EXPECT_EQ(::fcntl(fd, F_GETFL), flags) << "O_DIRECT is cleared again";
        EXPECT_TRUE(Contents(fd) == data);
        ::close(fd);
      }
  std::filesystem::remove(diskPath);
}

// Left before Finish (a failure elsewhere), the descriptor is as it was.
TEST(DirectWriter, AnUnfinishedWriterLeavesTheDescriptorAsItWas) {
  const std::string path = cals_test::ScratchPath("direct-writer-unfinished", ".bin");
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const int flags = ::fcntl(fd, F_GETFL);
  {
    cals_tool::DirectWriter out(fd, path, true);
    const std::vector<std::uint8_t> data = Pattern((std::size_t{2} << 20) + 5);
    out.Append(data.data(), data.size());
  }
  EXPECT_EQ(::fcntl(fd, F_GETFL), flags);
  ::close(fd);
  std::filesystem::remove(path);
}

}  // namespace
