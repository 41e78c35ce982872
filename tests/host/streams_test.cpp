// FileStream against MemoryStream as a model, open modes, and the memory stream's injected faults.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "host/stream.h"

namespace {
using namespace Orbimatix::Kernel;
namespace fs = std::filesystem;

// Owns a fresh directory and removes it with its contents. Declared first in a test, it is
// destroyed last, after the streams on its files are closed.
class TempDir {
 public:
  TempDir() {
    std::string p = (fs::temp_directory_path() / "cals-streams-XXXXXX").string();
    path_ = mkdtemp(p.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  // An empty name gives the directory itself with a trailing slash, which OpenModes uses to try
  // opening a directory.
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// Reads through the standard library instead of FileStream, so the checks see what really reached
// the file. A file that cannot be opened gives an empty result.
std::vector<std::uint8_t> Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Random reads, writes and seeks of all sizes, small ones within the buffer
// and large ones past it, give the file stream exactly the model's results.
TEST(FileStream, BehavesLikeTheMemoryModel) {
  TempDir dir;
  // A fixed seed makes the sequence of operations the same on each run, so a failing round can be
  // repeated.
  std::mt19937 rng(1234);
  for (int round = 0; round < 20; ++round) {
    const std::string path = dir.File("f" + std::to_string(round));
    auto file = FileStream::Open(path, file_mode::kCreate, file_access::kReadWrite, file_share::kNone);
    ASSERT_TRUE(file);
    MemoryStream model;
    for (int op = 0; op < 300; ++op) {
      const int kind = static_cast<int>(rng() % 3);
      // About one operation in eight may be as large as 199999 bytes; the others stay below 300.
      // Zero is a possible count too.
      const std::int32_t count =
          static_cast<std::int32_t>(rng() % 8 == 0 ? rng() % 200000 : rng() % 300);
      if (kind == 0) {
        std::vector<std::uint8_t> data(count);
        for (auto& b : data) b = static_cast<std::uint8_t>(rng());
        ASSERT_EQ(file->Write(data.data(), count), model.Write(data.data(), count));
      } else if (kind == 1) {
        // Both buffers start with the same filler and have one byte more than is asked for.
        // Comparing them whole also shows a read that touches bytes beyond the count it returned.
        std::vector<std::uint8_t> a(count + 1, 0xAA), b(count + 1, 0xAA);
        ASSERT_EQ(file->Read(a.data(), count), model.Read(b.data(), count));
        ASSERT_EQ(a, b);
      } else {
        const std::int32_t origin = static_cast<std::int32_t>(rng() % 3);
        // Offsets run from -2000 to 1999, so some seeks aim before the start, and both streams
        // must refuse those alike.
        const std::int64_t offset = static_cast<std::int64_t>(rng() % 4000) - 2000;
        ASSERT_EQ(file->Seek(offset, origin), model.Seek(offset, origin));
      }
    }
    ASSERT_TRUE(file->Flush());
    // The stream is closed before the file is compared, so nothing can still be waiting in its
    // buffer.
    file.reset();
    EXPECT_EQ(Slurp(path), model.Bytes()) << "round " << round;
  }
}

TEST(FileStream, OpenModes) {
  TempDir dir;
  const std::string path = dir.File("a.bin");
  EXPECT_FALSE(FileStream::Open(path, file_mode::kOpen, file_access::kRead, file_share::kRead)) << "missing";
  {
    auto s = FileStream::Open(path, file_mode::kCreate, file_access::kReadWrite, file_share::kWrite);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Write("hello", 5), 5u);
  }
  {
    auto s = FileStream::Open(path, file_mode::kOpen, file_access::kRead, file_share::kRead);
    ASSERT_TRUE(s);
    char buf[8] = {};
    // A read at the end is short, not failed: 8 bytes are asked for and the 5 that exist are
    // returned.
    EXPECT_EQ(s->Read(buf, 8), 5u);
    EXPECT_EQ(s->Write("x", 1), 0u) << "opened for reading only";
    EXPECT_EQ(s->Seek(-1, kSeekBegin), -1) << "before the start";
    // Seeking by 0 from the current place is how the position is asked for: still 5, where the
    // read ended.
    EXPECT_EQ(s->Seek(0, kSeekCurrent), 5) << "position unchanged by a refused seek";
  }
  {
    auto s = FileStream::Open(path, file_mode::kCreate, file_access::kReadWrite, file_share::kWrite);
    ASSERT_TRUE(s);
  }
  EXPECT_TRUE(Slurp(path).empty()) << "create replaces the file";
  EXPECT_FALSE(FileStream::Open(path, file_mode::kCreate, file_access::kRead, file_share::kRead))
      << "creating needs write access";
  EXPECT_FALSE(FileStream::Open(dir.File(""), file_mode::kOpen, file_access::kRead, file_share::kRead))
      << "a directory is no file";
}

TEST(FileStream, WriteToFullDeviceIsReported) {
  ASSERT_TRUE(fs::exists("/dev/full")) << "the test needs /dev/full";
  auto s = FileStream::Open("/dev/full", file_mode::kOpen, file_access::kWrite, file_share::kWrite);
  ASSERT_TRUE(s);
  std::vector<std::uint8_t> data(100, 1);
  s->Write(data.data(), 100);  // buffered: may look fine for now
  // Every write to /dev/full fails for lack of space, so the error held back by buffering must
  // come out here at the latest.
  EXPECT_FALSE(s->Flush());
  EXPECT_TRUE(s->Failed());
  EXPECT_EQ(s->Write(data.data(), 100), 0u) << "nothing more is accepted after a failure";
}

TEST(MemoryStream, InjectedFaults) {
  MemoryStream s(std::vector<std::uint8_t>(100, 7));
  std::uint8_t buf[64];
  s.SetMaxReadPerCall(10);
  EXPECT_EQ(s.Read(buf, 64), 10u);
  s.SetMaxReadPerCall(0);
  // Calls are counted from the stream's first read, not from this line: the read of 10 bytes above
  // was call one. After call two 74 of the 100 bytes are used, so the zero that follows is the
  // fault and not the end of the data.
  s.FailReadsFrom(3);
  EXPECT_EQ(s.Read(buf, 64), 64u);
  EXPECT_EQ(s.Read(buf, 64), 0u) << "third call fails";
  EXPECT_EQ(s.Read(buf, 4), 0u);

  MemoryStream w;
  w.SetMaxWritePerCall(3);
  // A capped write keeps the first 3 of the 6 bytes and marks the stream as failed, whereas a
  // capped read is just short.
  EXPECT_EQ(w.Write("abcdef", 6), 3u);
  EXPECT_TRUE(w.Failed());
  MemoryStream v;
  v.FailWritesFrom(2);
  EXPECT_EQ(v.Write("ab", 2), 2u);
  EXPECT_EQ(v.Write("cd", 2), 0u);
  EXPECT_EQ(v.Bytes().size(), 2u);
}

}  // namespace
