// Memory bounds: sizes checked before decoding, streams read only as far as needed, a batch sharing the budget.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>

#include "host/bitmap.h"
#include "tests/support/cals_headers.h"
#include "tests/tools/cli_fixture.h"
#include "tests/tools/bitmap_fixtures.h"
#include "tests/tools/run_process.h"
#include "tests/tools/tool_tree.h"
#include "tools/batch_runner.h"
#include "tools/convert_job.h"
#include "tools/pixel_admission.h"
#include "tools/tool_error.h"

namespace {
using namespace cals_test;
namespace fs = std::filesystem;
namespace pixel_memory = Orbimatix::Kernel::pixel_memory;

class ScopedPixelLimit {
 public:
  explicit ScopedPixelLimit(std::uint64_t bytes) : saved_(pixel_memory::Limit()) { pixel_memory::SetLimit(bytes); }
  ~ScopedPixelLimit() { pixel_memory::SetLimit(saved_); }

 private:
  std::uint64_t saved_;
};

std::string Be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string PngChunk(const std::string& type, const std::string& data) {
  const std::string body = type + data;
  return Be32(static_cast<std::uint32_t>(data.size())) + body +
         Be32(static_cast<std::uint32_t>(
             crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// Signature, IHDR of an 8-bit RGB image, an empty IDAT, IEND: 69 bytes.
std::string PngClaiming(std::uint32_t w, std::uint32_t h) {
  return std::string("\x89PNG\r\n\x1a\n", 8) +
         PngChunk("IHDR", Be32(w) + Be32(h) + std::string("\x08\x02\x00\x00\x00", 5)) + PngChunk("IDAT", "") +
         PngChunk("IEND", "");
}

// A little-endian TIFF of 8-bit RGB claiming w x h in one strip it does not hold.
std::string TiffClaiming(std::uint32_t w, std::uint32_t h) {
  auto le16 = [](std::uint16_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; };
  auto le32 = [&](std::uint32_t v) {
    return le16(static_cast<std::uint16_t>(v)) + le16(static_cast<std::uint16_t>(v >> 16));
  };
  struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count, value;
  };
  const std::uint32_t bitsAt = 8 + 2 + 9 * 12 + 4;
  const Entry entries[] = {{256, 4, 1, w},       {257, 4, 1, h}, {258, 3, 3, bitsAt}, {259, 3, 1, 1}, {262, 3, 1, 2},
                           {273, 4, 1, 8},       {277, 3, 1, 3}, {278, 4, 1, h},      {279, 4, 1, w * 3}};
  std::string t = std::string("II*\0", 4) + le32(8) + le16(9);
  for (const Entry& e : entries) t += le16(e.tag) + le16(e.type) + le32(e.count) + le32(e.value);
  return t + le32(0) + le16(8) + le16(8) + le16(8);
}

std::string CalsHeaderOnly(const std::string& rorient, const std::string& rpelcnt) {
  const auto header = CalsHeader(CanonicalRecords("rtype: 1", "rorient: " + rorient, "rpelcnt: " + rpelcnt));
  return std::string(header.begin(), header.end());
}

// The largest resident set of a cals run, as GNU time measures its child:
// started from that small program, not forked from this test process,
// whose own memory would count until the exec.
struct PeakRun {
  int exitCode;
  long kilobytes;
};
PeakRun RunMeasured(const std::vector<std::string>& args, const std::string& scratch) {
  std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", scratch};
  timed.insert(timed.end(), args.begin(), args.end());
  const ProcessResult r = RunProgram(timed);
  return {r.exitCode, std::atol(Slurp(scratch).c_str())};
}

class MemoryBounds : public ::testing::Test {
 protected:
  ToolTree tree;
  std::string work = tree.Work();
  std::shared_ptr<cals_tool::CodecModule> codec = cals_tool::CodecModule::Load();
};

struct Refusal {
  const char* name;
  std::string bytes;
  cals_tool::FileKind target;
  std::int32_t status;
  const char* says;
};

// Each file states a size and holds (almost) no data: the refusal must
// come from the size alone, before a reader or the codec allocates or
// decodes anything.
TEST_F(MemoryBounds, ASizeIsCheckedAgainstTheBudgetAndTheTargetBeforeDecoding) {
  const ScopedPixelLimit limit(4u << 20);  // 8000 x 8000 at 1 bit is 8 MB
  using cals_tool::FileKind;
  const Refusal cases[] = {
      {"rgb.png", PngClaiming(8000, 8000), FileKind::Pbm, -301, "limit"},
      {"rgb.tif", TiffClaiming(8000, 8000), FileKind::Pbm, -301, "limit"},
      {"rgb.ppm", "P6\n8000 8000\n255\n", FileKind::Pbm, -301, "limit"},
      {"wide.pbm", "P4\n100000 8\n", FileKind::Cals1, -17, "100000 x 8 pixels is more than CALS Type 1 can state"},
      {"wide.g4.pbm", "P4\n70000 8\n", FileKind::G4Tiled, -17, "70000 x 8 pixels is more than binary-header G4"},
      {"huge.cal", CalsHeaderOnly("000,270", "099999,099999"), FileKind::G4Tiled, -17, "99999 x 99999 pixels"},
      // Stored columns: upright the 70000 lines become the width.
      {"columns.cal", CalsHeaderOnly("090,090", "000100,070000"), FileKind::G4Tiled, -17, "70000 x 100 pixels"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = work + "/" + c.name;
    WriteFile(in, c.bytes);
    try {
      cals_tool::ConvertFiles(*codec, {in}, work + "/out", c.target, {});
      ADD_FAILURE() << "converted";
    } catch (const cals_tool::ToolError& e) {
      EXPECT_EQ(e.Status(), c.status) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
    EXPECT_EQ(pixel_memory::InUse(), 0u);
  }
}

// A valid page followed by what the format does not need: a gzip stream
// that inflates far past the stated raster, a sparse tail of 512 MiB. Only
// the page is read (peak memory far below either).
TEST_F(MemoryBounds, ReadersStopWhereTheImageEnds) {
  const BitmapHandle page = RandomBitmap(200, 150, 7);
  const std::string pbm = PbmBytes(page);
  {
    gzFile gz = gzopen((work + "/bomb.pbm.gz").c_str(), "wb9");
    ASSERT_NE(gz, nullptr);
    gzwrite(gz, pbm.data(), static_cast<unsigned>(pbm.size()));
    const std::string zeros(1 << 20, '\0');
    for (int i = 0; i < 512; ++i) gzwrite(gz, zeros.data(), static_cast<unsigned>(zeros.size()));
    gzclose(gz);
  }
  ASSERT_EQ(RunProgram({tree.Program(), "convert", work + "/bomb.pbm.gz", work + "/page.png"}).exitCode, 0);
  WriteFile(work + "/tail.pbm", pbm);
  for (const char* name : {"tail.png", "tail.cal", "tail.ct2", "tail.g4t"})
    ASSERT_EQ(RunProgram({tree.Program(), "convert", work + "/tail.pbm", work + "/" + name}).exitCode, 0) << name;
  const char* const tailed[] = {"tail.pbm", "tail.png", "tail.cal", "tail.ct2", "tail.g4t"};
  for (const char* name : tailed) {
    const std::string path = work + "/" + name;
    fs::resize_file(path, fs::file_size(path) + (std::uintmax_t{512} << 20));
  }
  for (const char* name : {"bomb.pbm.gz", "tail.pbm", "tail.png", "tail.cal", "tail.ct2", "tail.g4t"}) {
    SCOPED_TRACE(name);
    const PeakRun r = RunMeasured({tree.Program(), "convert", work + "/" + name, work + "/back.pbm"}, work + "/peak");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_GT(r.kilobytes, 0);
    EXPECT_LT(r.kilobytes, 160 * 1024);
    EXPECT_EQ(FirstDifference(ReadPbm(work + "/back.pbm"), page), -1);
  }
  // A G4 TIFF whose one strip states 512 MiB of the file's sparse tail.
  {
    ASSERT_EQ(RunProgram({tree.Program(), "convert", work + "/tail.pbm", work + "/strip.tif"}).exitCode, 0);
    std::string tiff = Slurp(work + "/strip.tif");
    ASSERT_TRUE(tiff.starts_with(std::string("II*\0", 4)));
    auto le = [&](std::size_t at, int n) {
      std::uint32_t v = 0;
      for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(tiff[at + static_cast<std::size_t>(i)]);
      return v;
    };
    const std::uint32_t ifd = le(4, 4);
    for (std::uint32_t e = 0; e < le(ifd, 2); ++e) {
      const std::size_t at = ifd + 2 + 12 * e;
      if (le(at, 2) == 279) {  // StripByteCounts, one LONG
        const std::uint32_t claimed = std::uint32_t{512} << 20;
        for (int i = 0; i < 4; ++i) tiff[at + 8 + static_cast<std::size_t>(i)] = static_cast<char>(claimed >> (8 * i));
      }
    }
    WriteFile(work + "/strip.tif", tiff);
    fs::resize_file(work + "/strip.tif", tiff.size() + (std::uintmax_t{512} << 20));
    const PeakRun r = RunMeasured({tree.Program(), "convert", work + "/strip.tif", work + "/back.pbm"}, work + "/peak");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_LT(r.kilobytes, 160 * 1024);
    EXPECT_EQ(FirstDifference(ReadPbm(work + "/back.pbm"), page), -1);
  }
  // Outputs that take a Type 1 page's own G4 data take the image's, not the tail.
  for (const char* out : {"embedded.tif", "embedded.pdf"}) {
    SCOPED_TRACE(out);
    const PeakRun r = RunMeasured({tree.Program(), "convert", work + "/tail.cal", work + "/" + out}, work + "/peak");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_LT(r.kilobytes, 160 * 1024);
    EXPECT_LT(fs::file_size(work + "/" + out), std::uintmax_t{1} << 20);
  }
}

// Pages that each fit the budget alone, more of them at once than fit
// together: every one is converted, and only the one that cannot fit even
// alone fails.
TEST_F(MemoryBounds, ABatchSharesTheBudgetAndFailsOnlyWhatCannotFitAlone) {
  const std::string page = work + "/page.cal";
  WriteFile(work + "/page.pbm", PbmBytes(RandomBitmap(1600, 4000, 11)));  // 800 KB of pixels
  ASSERT_EQ(RunProgram({tree.Program(), "convert", work + "/page.pbm", page}).exitCode, 0);
  WriteFile(work + "/big.pbm", "P4\n8000 8000\n");
  std::vector<cals_tool::BatchItem> items;
  for (int i = 0; i < 8; ++i) {
    const std::string copy = work + "/p" + std::to_string(i) + ".cal";
    fs::copy_file(page, copy);
    items.push_back({{copy}, work + "/p" + std::to_string(i) + ".pbm"});
  }
  items.push_back({{work + "/big.pbm"}, work + "/big.png"});
  const ScopedPixelLimit limit(2u << 20);  // two pages at a time
  cals_tool::BatchSettings settings;
  settings.kind = cals_tool::FileKind::Pbm;
  settings.jobs = 8;
  settings.summary = false;
  testing::internal::CaptureStderr();
  const std::size_t failed = cals_tool::RunBatch(*codec, items, settings).failed;
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(failed, 1u) << err;
  EXPECT_NE(err.find(work + "/big.pbm: "), std::string::npos) << err;
  EXPECT_NE(err.find("(status -301)"), std::string::npos) << err;
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(fs::exists(work + "/p" + std::to_string(i) + ".pbm")) << i;
}

// --verify keeps every page as written and then reads the whole output
// back: a conversion is admitted with both. Here another conversion holds
// three quarters of the budget, which leaves room for the conversion but
// not for it and its read-back: the verified one waits for the other
// instead of running out of pixel memory at the read-back.
TEST_F(MemoryBounds, AVerifiedConversionIsAdmittedWithWhatItReadsBack) {
  WriteFile(work + "/page.pbm", PbmBytes(RandomBitmap(1600, 2000, 5)));  // 400 KB of pixels
  // Three pages of 140 KB, each of which alone would fit with its read-back.
  std::vector<std::string> make = {tree.Program(), "convert"};
  for (std::uint32_t p = 0; p < 3; ++p) {
    WriteFile(work + "/part" + std::to_string(p) + ".pbm", PbmBytes(RandomBitmap(1600, 700, 20 + p)));
    make.push_back(work + "/part" + std::to_string(p) + ".pbm");
  }
  make.push_back(work + "/pages.tif");
  ASSERT_EQ(RunProgram(make).exitCode, 0);
  struct Verified {
    const char* source;
    cals_tool::FileKind target;
    const char* output;
  };
  const Verified cases[] = {{"page.pbm", cals_tool::FileKind::Pbm, "back.pbm"},
                            {"pages.tif", cals_tool::FileKind::Tiff, "back.tif"}};
  const ScopedPixelLimit limit(2u << 20);
  for (const Verified& c : cases) {
    SCOPED_TRACE(c.source);
    auto other = std::make_unique<cals_tool::PixelAdmission>(std::uint64_t{3} << 19);
    BitmapHandle otherPixels;
    ASSERT_EQ(otherPixels.Allocate(12288, 1024, 1), 1);  // what it holds: 1.5 MiB
    cals_tool::ConvertOptions options;
    options.verify = true;
    std::future<cals_tool::ConversionResult> verified = std::async(std::launch::async, [&] {
      return cals_tool::ConvertFiles(*codec, {work + "/" + c.source}, work + "/" + c.output, c.target, options);
    });
    // Not admitted while the other holds its share (it would be done in a few milliseconds).
    EXPECT_EQ(verified.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    otherPixels = BitmapHandle();
    other.reset();
    try {
      EXPECT_EQ(verified.get().pages, c.target == cals_tool::FileKind::Tiff ? 3u : 1u);
    } catch (const cals_tool::ToolError& e) {
      ADD_FAILURE() << e.what() << " (status " << e.Status().value_or(0) << ")";
    }
    EXPECT_TRUE(fs::exists(work + "/" + c.output));
    EXPECT_EQ(pixel_memory::InUse(), 0u);
  }
}

// A page that fits the budget, but not beside its read-back, fails as it
// would alone: with the host's status, and no output.
TEST_F(MemoryBounds, AVerifiedPageThatCannotFitBesideItsReadBackFailsWithTheHostsStatus) {
  WriteFile(work + "/page.pbm", PbmBytes(RandomBitmap(1600, 2000, 5)));  // 400 KB of pixels
  const ScopedPixelLimit limit(600000);
  cals_tool::ConvertOptions options;
  options.verify = true;
  try {
    cals_tool::ConvertFiles(*codec, {work + "/page.pbm"}, work + "/back.pbm", cals_tool::FileKind::Pbm, options);
    ADD_FAILURE() << "converted";
  } catch (const cals_tool::ToolError& e) {
    EXPECT_EQ(e.Status(), -301) << e.what();
    EXPECT_NE(std::string(e.what()).find("verify: the output cannot be read back"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(work + "/back.pbm"));
  EXPECT_EQ(pixel_memory::InUse(), 0u);
}

}  // namespace
