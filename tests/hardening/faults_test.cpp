// A failing disk: the k-th write of a save, the k-th read of a load fails, for every k; one close, the bitmap restored.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "fuzz/common/codec_requests.h"
#include "host/bitmap.h"
#include "tests/hardening/samples.h"
#include "tests/support/counting_redirects.h"

namespace {
using namespace cals_hardening;
using Orbimatix::Kernel::MemoryStream;
using Orbimatix::Kernel::Stream;
using Orbimatix::Kernel::pixel_memory::InUse;

// Counts the redirect Read and Write calls of one request.
void CountTransfers(cals_test::CountingRedirects& io, int& reads, int& writes) {
  auto& t = io.Table();
  auto read = t.Read;
  auto write = t.Write;
  t.Read = [read, &reads](Stream* s, void* buffer, std::int32_t count) {
    ++reads;
    return read(s, buffer, count);
  };
  t.Write = [write, &writes](Stream* s, const void* buffer, std::int32_t count) {
    ++writes;
    return write(s, buffer, count);
  };
}

std::string Summary(const std::map<std::int32_t, int>& statuses) {
  std::string s;
  for (const auto& [status, count] : statuses) s += " " + std::to_string(status) + ":" + std::to_string(count);
  return s;
}

constexpr std::int32_t kFormats[] = {cals_fuzz::kFormatType1, cals_fuzz::kFormatBinaryG4, cals_fuzz::kFormatType2};

class FailingWrites : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(FailingWrites, EveryWriteFailingInTurn) {
  const std::int32_t format = GetParam();
  // Two tile rows and two columns for the tiled formats; ViewPerspective 3
  // so that a save that leaves 1 behind is seen.
  cals_fuzz::BitmapHandle bitmap = cals_fuzz::PatternBitmap(600, 520, 7, 300, 3);
  cals_fuzz::Codec codec;

  int writes = 0, reads = 0;
  {
    cals_test::CountingRedirects io;
    CountTransfers(io, reads, writes);
    const std::int32_t clean = cals_fuzz::Save(codec, io.Table(), "out", bitmap, format);
    ASSERT_EQ(clean, 1) << "format " << format << " must save without faults";
  }
  ASSERT_GT(writes, 0);

  std::map<std::int32_t, int> statuses;
  for (int k = 1; k <= writes; ++k) {
    const std::uint64_t pixelsBefore = InUse();
    cals_test::CountingRedirects io;
    io.configure = [k](MemoryStream& s) { s.FailWritesFrom(static_cast<std::uint64_t>(k)); };
    const std::int32_t status = cals_fuzz::Save(codec, io.Table(), "out", bitmap, format);
    ++statuses[status];
    // The first write is always the codec's own header write.
    if (k == 1) {
      EXPECT_EQ(status, -5) << "format " << format;
    }
    EXPECT_LT(status, 0) << "format " << format << ", write " << k << " of " << writes << " failed";
    EXPECT_EQ(io.opens, 1);
    EXPECT_EQ(io.closes, 1) << "format " << format << ", write " << k;
    EXPECT_EQ(io.badCloses, 0);
    EXPECT_EQ(bitmap.ViewPerspective, 3) << "format " << format << ", write " << k;
    EXPECT_EQ(InUse(), pixelsBefore) << "format " << format << ", write " << k;
  }
  std::printf("format %d: %d writes, statuses:%s\n", format, writes, Summary(statuses).c_str());
}

INSTANTIATE_TEST_SUITE_P(Formats, FailingWrites, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<std::int32_t>& p) {
                           return "Format" + std::to_string(p.param);
                         });

class FailingReads : public ::testing::TestWithParam<Form> {
 protected:
  void SetUp() override {
    sample_ = MakeSample(GetParam(), 600, 520, 3);
    ASSERT_FALSE(sample_.bytes.empty()) << FormName(GetParam()) << ": " << sample_.reason;
  }
  Sample sample_;
};

TEST_P(FailingReads, EveryReadFailingInTurn) {
  cals_fuzz::Codec codec;
  int reads = 0, writes = 0;
  {
    cals_test::CountingRedirects io;
    CountTransfers(io, reads, writes);
    io.Files().Put("in", sample_.bytes);
    ASSERT_EQ(cals_fuzz::Load(codec, io.Table(), "in").status, 1);
  }
  ASSERT_GT(reads, 0);

  std::map<std::int32_t, int> statuses;
  for (int k = 1; k <= reads; ++k) {
    const std::uint64_t pixelsBefore = InUse();
    {
      cals_test::CountingRedirects io;
      io.Files().Put("in", sample_.bytes);
      io.configure = [k](MemoryStream& s) { s.FailReadsFrom(static_cast<std::uint64_t>(k)); };
      const cals_fuzz::Loaded loaded = cals_fuzz::Load(codec, io.Table(), "in");
      ++statuses[loaded.status];
      if (k == 1) {
        EXPECT_EQ(loaded.status, -7) << "the probe read failed";
      }
      EXPECT_LT(loaded.status, 0) << FormName(GetParam()) << ", read " << k << " of " << reads << " failed";
      EXPECT_EQ(io.opens, 1);
      EXPECT_EQ(io.closes, 1) << FormName(GetParam()) << ", read " << k;
      EXPECT_EQ(io.badCloses, 0);
    }
    EXPECT_EQ(InUse(), pixelsBefore) << FormName(GetParam()) << ", read " << k;
  }
  std::printf("%s: %d reads, statuses:%s\n", FormName(GetParam()), reads, Summary(statuses).c_str());
}

// Reads that deliver fewer bytes than asked: the codec's own reads (128-byte
// records, 8-byte element headers) then come up short and are not retried,
// while the coder's reads may be; either way the request ends with a
// status and closes its stream once.
TEST_P(FailingReads, ShortReads) {
  cals_fuzz::Codec codec;
  for (std::uint32_t cap : {127u, 1000u}) {
    cals_test::CountingRedirects io;
    io.Files().Put("in", sample_.bytes);
    io.configure = [cap](MemoryStream& s) { s.SetMaxReadPerCall(cap); };
    const cals_fuzz::Loaded loaded = cals_fuzz::Load(codec, io.Table(), "in");
    EXPECT_TRUE(loaded.status == 1 || loaded.status < 0) << FormName(GetParam()) << ", reads capped at " << cap;
    EXPECT_EQ(io.closes, 1);
    EXPECT_EQ(io.badCloses, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, FailingReads, ::testing::ValuesIn(kAllForms),
                         [](const ::testing::TestParamInfo<Form>& p) { return std::string(FormName(p.param)); });

}  // namespace
