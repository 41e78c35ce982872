// 16 threads identifying, loading and saving through one Codec match the serial run (also under ThreadSanitizer).
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/common/codec_requests.h"
#include "tests/hardening/samples.h"

namespace {
using namespace cals_hardening;
using cals_fuzz::Codec;

enum class Kind { Identify, Load, Save };

struct Job {
  Kind kind;
  std::size_t input;  // index into the inputs (identify, load) or the sizes (save)
  std::int32_t format = 0;
};

// Everything a request produced that another run must reproduce.
struct Outcome {
  std::int32_t status = 0;
  std::int32_t format = 0, width = 0, height = 0, xres = 0, yres = 0, view = 0, sizeMem = 0;
  std::string compression;
  std::uint64_t digest = 0;  // loaded pixels, or the saved file's bytes
  bool operator==(const Outcome&) const = default;
};

std::uint64_t Digest(const Bytes& b) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::uint8_t v : b) h = (h ^ v) * 1099511628211ull;
  return h ^ b.size();
}

struct Size {
  std::int32_t w, h;
};
// Tiled sizes large enough for the coder to spread tiles over its threads,
// and one page that an untiled save codes in bands of lines on its own.
constexpr Size kSizes[] = {{64, 64}, {600, 100}, {1100, 1030}, {513, 1537}, {1500, 700}, {999, 999}, {1800, 1700}};

class Concurrency : public ::testing::Test {
 protected:
  void SetUp() override {
    Codec codec;
    std::uint32_t seed = 1;
    for (const Size s : kSizes) {
      for (const Form form : kAllForms) {
        const Sample sample = MakeSample(form, s.w, s.h, seed++);
        if (sample.bytes.empty()) {
          if (missing_.find(sample.reason) == std::string::npos) missing_ += sample.reason + "; ";
          continue;
        }
        inputs_.push_back(sample.bytes);
      }
    }
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
      jobs_.push_back({Kind::Identify, i});
      jobs_.push_back({Kind::Load, i});
    }
    for (std::size_t i = 0; i < std::size(kSizes); ++i)
      for (std::int32_t f : {cals_fuzz::kFormatType1, cals_fuzz::kFormatBinaryG4, cals_fuzz::kFormatType2})
        jobs_.push_back({Kind::Save, i, f});
  }

  // One request; `tag` keeps the file names of concurrent requests apart.
  Outcome Run(Codec& codec, const Job& job, const std::string& tag) const {
    Outcome o;
    switch (job.kind) {
      case Kind::Identify: {
        const cals_fuzz::Identified r = cals_fuzz::Identify(codec, inputs_[job.input]);
        o.status = r.status;
        o.format = r.info.Format, o.width = r.info.Width, o.height = r.info.Height;
        o.xres = r.info.XResolution, o.yres = r.info.YResolution, o.view = r.info.ViewPerspective;
        o.sizeMem = r.info.SizeMem, o.compression = r.info.Compression;
        break;
      }
      case Kind::Load: {
        cals_fuzz::MemoryFiles files;
        files.Put(tag, inputs_[job.input]);
        auto io = files.Redirects();
        const cals_fuzz::Loaded r = cals_fuzz::Load(codec, io, tag);
        o.status = r.status;
        o.width = r.bitmap.Width, o.height = r.bitmap.Height, o.view = r.info.ViewPerspective;
        o.digest = cals_fuzz::PixelDigest(r.bitmap);
        break;
      }
      case Kind::Save: {
        const Size s = kSizes[job.input];
        cals_fuzz::BitmapHandle bitmap = cals_fuzz::PatternBitmap(s.w, s.h, static_cast<std::uint32_t>(job.input) + 40,
                                                                  300, 1 + static_cast<std::int32_t>(job.input) % 8);
        cals_fuzz::MemoryFiles files;
        auto io = files.Redirects();
        o.status = cals_fuzz::Save(codec, io, tag, bitmap, job.format);
        o.view = bitmap.ViewPerspective;
        o.digest = Digest(files.Get(tag));
        break;
      }
    }
    return o;
  }

  std::vector<Bytes> inputs_;
  std::vector<Job> jobs_;
  std::string missing_;
};

TEST_F(Concurrency, SixteenThreadsMatchTheSerialRun) {
  ASSERT_TRUE(missing_.empty()) << "forms without a sample: " << missing_;

  Codec codec;  // one instance for every request, serial and concurrent
  std::vector<Outcome> serial;
  for (std::size_t j = 0; j < jobs_.size(); ++j) serial.push_back(Run(codec, jobs_[j], "serial-" + std::to_string(j)));

  // Each thread takes the next job of a list that holds every job three
  // times, so that the same request runs on different threads at once.
  constexpr int kThreads = 16, kRounds = 3;
  const std::size_t total = jobs_.size() * kRounds;
  std::vector<Outcome> concurrent(total);
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t n; (n = next.fetch_add(1)) < total;)
        concurrent[n] = Run(codec, jobs_[n % jobs_.size()], "t" + std::to_string(t) + "-" + std::to_string(n));
    });
  }
  for (auto& th : threads) th.join();

  for (std::size_t n = 0; n < total; ++n) {
    const std::size_t j = n % jobs_.size();
    EXPECT_EQ(concurrent[n], serial[j]) << "job " << j << " (kind " << static_cast<int>(jobs_[j].kind) << ", input "
                                        << jobs_[j].input << ", format " << jobs_[j].format << "), run " << n
                                        << ": status " << concurrent[n].status << " vs " << serial[j].status;
  }
}

}  // namespace
