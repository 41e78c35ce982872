// The redirect table over GDAL's virtual files: open modes, seeks, reads past the end, closes that report failures.
// SPDX-License-Identifier: MIT
#include <cpl_vsi.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gdal/vsi_redirects.h"
#include "gdal/vsi_stream.h"

namespace {

namespace K = Orbimatix::Kernel;
using cals_gdal::VsiRedirects;
using cals_gdal::VsiStream;

// Drives VsiRedirects' function table and VsiStream against a single file in GDAL's in-memory file
// system. Put and Get call GDAL directly, so the code under test neither prepares nor reads back
// its own evidence. Streams are closed before the outcome is checked, because the table's
// Failure() is where a failed write shows up after Close. The tests share one path, which TearDown
// deletes.
class VsiFiles : public ::testing::Test {
 protected:
  const std::string path_ = "/vsimem/vsi_redirects_test/file.bin";
  void Put(const std::string& bytes) {
    // A failed ASSERT leaves only this helper; the calling test runs on.
    VSILFILE* f = VSIFOpenL(path_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(VSIFWriteL(bytes.data(), 1, bytes.size(), f), bytes.size());
    ASSERT_EQ(VSIFCloseL(f), 0);
  }
  std::string Get() const {
    vsi_l_offset length = 0;
    const GByte* bytes = VSIGetMemFileBuffer(path_.c_str(), &length, FALSE);
    return bytes == nullptr ? "<none>" : std::string(reinterpret_cast<const char*>(bytes), length);
  }
  void TearDown() override { VSIUnlink(path_.c_str()); }
};

// mode, access, whether the file exists first -> opened, and its bytes after
// "XY" has been written at the start (when it was opened for writing).
struct OpenCase {
  const char* label;
  std::int32_t mode, access;
  bool exists;
  bool opens;
  const char* after;
};

TEST_F(VsiFiles, OpenNumbersBecomeTheMatchingVirtualFileModes) {
  namespace m = K::file_mode;
  namespace a = K::file_access;
  // The final bytes tell the modes apart: "XY" over "abcd" gives "XYcd" when the content is kept,
  // "XY" when it is replaced and "abcdXY" when appended. Refused opens must leave the file as it
  // was, or absent.
  const OpenCase cases[] = {
      {"open, read", m::kOpen, a::kRead, true, true, "abcd"},
      {"open a missing file", m::kOpen, a::kRead, false, false, "<none>"},
      {"open, read and write", m::kOpen, a::kReadWrite, true, true, "XYcd"},
      {"create replaces", m::kCreate, a::kReadWrite, true, true, "XY"},
      {"create makes", m::kCreate, a::kReadWrite, false, true, "XY"},
      {"create for reading only", m::kCreate, a::kRead, false, false, "<none>"},
      {"create new over a file", m::kCreateNew, a::kReadWrite, true, false, "abcd"},
      {"create new", m::kCreateNew, a::kWrite, false, true, "XY"},
      {"open or create, existing", m::kOpenOrCreate, a::kReadWrite, true, true, "XYcd"},
      {"open or create, missing", m::kOpenOrCreate, a::kReadWrite, false, true, "XY"},
      {"truncate", m::kTruncate, a::kWrite, true, true, "XY"},
      {"append", m::kAppend, a::kWrite, true, true, "abcdXY"},
      {"unknown mode", 9, a::kRead, true, false, "abcd"},
      {"unknown access", m::kOpen, 7, true, false, "abcd"},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.label);
    // All cases use the same path, so a leftover file would make the "missing" ones exist.
    VSIUnlink(path_.c_str());
    if (c.exists) Put("abcd");
    // One instance per case, so that a failure recorded in one cannot show up in the next.
    VsiRedirects redirects;
    K::Stream* stream = redirects.Table().Open(path_.c_str(), c.mode, c.access, K::file_share::kRead);
    EXPECT_EQ(stream != nullptr, c.opens);
    if (stream == nullptr) {
      EXPECT_EQ(Get(), c.after);
      continue;
    }
    // A write to a read-only stream would count as a failure and spoil the check of Failure()
    // below.
    if (c.access != a::kRead) {
      EXPECT_EQ(redirects.Table().Write(stream, "XY", 2), 2u);
    }
    redirects.Table().Close(stream);
    EXPECT_EQ(redirects.Failure(), "");
    EXPECT_EQ(Get(), c.after);
  }
}

TEST_F(VsiFiles, SeeksFromEachOriginAndRefusesTargetsBeforeTheStart) {
  Put("0123456789");
  auto stream = VsiStream::Open(path_, "rb");
  ASSERT_NE(stream, nullptr);
  char byte = 0;
  // Of 10 bytes: 4 from the start, 2 further is 6, and 3 back from the end is 7, where the refused
  // seeks below begin.
  EXPECT_EQ(stream->Seek(4, K::kSeekBegin), 4);
  EXPECT_EQ(stream->Seek(2, K::kSeekCurrent), 6);
  EXPECT_EQ(stream->Seek(-3, K::kSeekEnd), 7);
  // The last: a target past what a position can hold.
  for (auto [offset, origin] : {std::pair<std::int64_t, std::int32_t>{-1, K::kSeekBegin},
                                {-8, K::kSeekCurrent},
                                {-11, K::kSeekEnd},
                                {INT64_MAX, K::kSeekCurrent}}) {
    // From position 7 the targets are -1, 7 - 8 = -1, 10 - 11 = -1 and a sum beyond 64 bits.
    EXPECT_EQ(stream->Seek(offset, origin), -1);
    EXPECT_EQ(stream->Seek(0, K::kSeekCurrent), 7);  // unchanged
  }
  // Reading the byte shows that the file itself is at 7, not just the number Seek reports.
  EXPECT_EQ(stream->Read(&byte, 1), 1u);
  EXPECT_EQ(byte, '7');
  // Past the end: a seek is allowed, a read gives nothing.
  EXPECT_EQ(stream->Seek(100, K::kSeekBegin), 100);
  EXPECT_EQ(stream->Read(&byte, 1), 0u);
  // A negative count reads nothing and, like the refused seeks and the read past the end, does not
  // mark the stream as failed.
  EXPECT_EQ(stream->Read(&byte, -1), 0u);
  EXPECT_FALSE(stream->Failed());
}

TEST_F(VsiFiles, AFailedWriteIsReportedByCloseAndABorrowedHandleStaysOpen) {
  Put("abcd");
  {
    VsiRedirects redirects;
    // A file opened for reading makes the write below certain to fail.
    K::Stream* readOnly =
        redirects.Table().Open(path_.c_str(), K::file_mode::kOpen, K::file_access::kRead, K::file_share::kRead);
    ASSERT_NE(readOnly, nullptr);
    EXPECT_EQ(redirects.Table().Write(readOnly, "XY", 2), 0u);
    // The failure is held by the stream first and reaches the table's Failure() once the stream is
    // closed.
    EXPECT_TRUE(readOnly->Failed());
    redirects.Table().Close(readOnly);
    EXPECT_NE(redirects.Failure(), "");
  }
  VSILFILE* handle = VSIFOpenL(path_.c_str(), "rb");
  ASSERT_NE(handle, nullptr);
  {
    // The inner scope also destroys the stream, so neither Close nor the destructor may close a
    // borrowed handle.
    auto borrowed = VsiStream::Borrow(handle);
    char bytes[2] = {};
    EXPECT_EQ(borrowed->Read(bytes, 2), 2u);
    EXPECT_TRUE(borrowed->Close());
  }
  char next = 0;
  // The stream took "ab" through the same handle, so the next byte is 'c'.
  EXPECT_EQ(VSIFReadL(&next, 1, 1, handle), 1u);  // still open, where the stream left it
  EXPECT_EQ(next, 'c');
  // The handle still belongs to the test, which closes it once.
  EXPECT_EQ(VSIFCloseL(handle), 0);
}

}  // namespace
