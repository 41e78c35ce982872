// Damage sweeps: truncations and byte changes at every structural position of each form; a status, one close.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "fuzz/common/codec_requests.h"
#include "tests/hardening/samples.h"
#include "tests/support/counting_redirects.h"

namespace {
using namespace cals_hardening;
using cals_fuzz::Codec;

// Identify and load of one damaged file; failures name the damage.
class Sweep {
 public:
  void Run(const Bytes& bytes, const std::string& damage) {
    const std::int32_t info = cals_fuzz::Identify(codec_, bytes).status;
    EXPECT_TRUE(info == 1 || info < 0) << damage << ": identify gave " << info;

    cals_test::CountingRedirects io;
    io.Files().Put("damaged", bytes);
    const cals_fuzz::Loaded loaded = cals_fuzz::Load(codec_, io.Table(), "damaged");
    EXPECT_TRUE(loaded.status == 1 || loaded.status < 0) << damage << ": load gave " << loaded.status;
    EXPECT_EQ(io.opens, 1) << damage;
    EXPECT_EQ(io.closes, 1) << damage;
    EXPECT_EQ(io.badCloses, 0) << damage;
    if (loaded.status == 1) {
      EXPECT_TRUE(loaded.bitmap.HasPixels()) << damage << ": success without pixels";
    }
    ++statuses_[loaded.status];
  }

  // Which statuses the sweep met, for the log: a sweep that only ever
  // meets one status is probably not reaching the code it means to.
  std::string Summary() const {
    std::string s;
    for (const auto& [status, count] : statuses_) s += " " + std::to_string(status) + ":" + std::to_string(count);
    return s;
  }

 private:
  Codec codec_;
  std::map<std::int32_t, int> statuses_;
};

class DamageSweep : public ::testing::TestWithParam<Form> {
 protected:
  void SetUp() override {
    // 600 x 100: two tiles side by side in the tiled forms, a few
    // kilobytes in all.
    sample_ = MakeSample(GetParam(), 600, 100);
    ASSERT_FALSE(sample_.bytes.empty()) << FormName(GetParam()) << ": " << sample_.reason;
    cals_test::CountingRedirects io;
    io.Files().Put("intact", sample_.bytes);
    Codec codec;
    ASSERT_EQ(cals_fuzz::Load(codec, io.Table(), "intact").status, 1) << "the undamaged file must load";
    ASSERT_EQ(cals_fuzz::Identify(codec, sample_.bytes).info.Format, FormatOf(GetParam()));
  }
  Sample sample_;
};

TEST_P(DamageSweep, EveryTruncation) {
  Sweep sweep;
  for (std::size_t n = 0; n < sample_.bytes.size(); ++n)
    sweep.Run(Bytes(sample_.bytes.begin(), sample_.bytes.begin() + static_cast<std::ptrdiff_t>(n)),
              "cut to " + std::to_string(n) + " bytes");
  RecordProperty("statuses", sweep.Summary());
  std::printf("%s truncations, load statuses:%s\n", FormName(GetParam()), sweep.Summary().c_str());
}

TEST_P(DamageSweep, SingleByteChangesAtStructuralPositions) {
  Sweep sweep;
  const std::vector<std::size_t> positions = StructuralPositions(GetParam(), sample_.bytes);
  ASSERT_FALSE(positions.empty());
  for (std::size_t at : positions) {
    const std::uint8_t old = sample_.bytes[at];
    for (const std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0xFF}, static_cast<std::uint8_t>(old + 1),
                                     static_cast<std::uint8_t>(old ^ 0x80)}) {
      if (value == old) continue;
      Bytes damaged = sample_.bytes;
      damaged[at] = value;
      sweep.Run(damaged, "byte " + std::to_string(at) + " set to " + std::to_string(value));
    }
  }
  std::printf("%s: %zu positions, load statuses:%s\n", FormName(GetParam()), positions.size(),
              sweep.Summary().c_str());
}

INSTANTIATE_TEST_SUITE_P(Forms, DamageSweep, ::testing::ValuesIn(kAllForms),
                         [](const ::testing::TestParamInfo<Form>& p) { return std::string(FormName(p.param)); });

}  // namespace
