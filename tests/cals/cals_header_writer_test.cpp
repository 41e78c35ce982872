// WriteCalsHeader: canonical bytes, resolution steps, orientations written and read back, refusals and short writes.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "cals/cals_header_reader.h"
#include "cals/cals_header_writer.h"
#include "host/orientation.h"
#include "host/records.h"
#include "tests/support/cals_headers.h"

namespace {
using namespace Orbimatix::Kernel;
using namespace Orbimatix::Kernel::Codecs;

// Checks the text header of 16 records of 128 bytes that WriteCalsHeader puts on a stream, and
// what is left there when it refuses or a write fails. Described builds the bitmap, Write runs the
// writer on a fresh memory stream, and the tests compare status, bytes and write count. Records
// are found by fixed offsets, so 1024 is the ninth and 1152 the tenth. One test feeds the bytes to
// ReadCalsHeader, so that writer and reader are held to the same form.
struct Written {
  Status status;
  std::vector<std::uint8_t> bytes;
  std::uint64_t writes;
};

// A failWrite of 0 lets the writes through; k makes the k-th write and those after it fail. The
// bytes come back on failure too, so a test can see how far the writer got.
Written Write(BitmapHandle& bitmap, std::int32_t mode, std::uint64_t failWrite = 0) {
  auto io = KernelCodecsRedirects::ForStreams();
  MemoryStream stream;
  if (failWrite != 0) stream.FailWritesFrom(failWrite);
  SAVEDISPATCH save;
  save.pRedirects = &io;
  save.pBitmap = &bitmap;
  std::uint32_t position = 12345;
  const Status s = WriteCalsHeader(&stream, save, &position, mode);
  if (mode == kHeaderModeType1) {
    EXPECT_EQ(position, 12345u) << "mode 2 leaves the position alone";
  }
  return {s, stream.Bytes(), stream.WriteCalls()};
}

BitmapHandle Described(int w, int h, int dpi, int vp = 1) {
  BitmapHandle b;
  b.Width = w;
  b.Height = h;
  b.XResolution = dpi;
  b.YResolution = 9999;  // never consulted
  b.ViewPerspective = vp;
  return b;
}

TEST(CalsHeaderWriter, CanonicalType1Header) {
  BitmapHandle b = Described(1728, 2200, 200);
  const Written w = Write(b, kHeaderModeType1);
  EXPECT_EQ(w.status, 1);
  EXPECT_EQ(w.writes, 16u) << "one write per record";
  EXPECT_EQ(w.bytes, cals_test::CalsHeader(cals_test::CanonicalRecords()));
}

TEST(CalsHeaderWriter, RecordsHoldOnlyPrintableText) {
  BitmapHandle b = Described(99999, 99999, 1200, 7);
  const Written w = Write(b, kHeaderModeType1);
  ASSERT_EQ(w.status, 1);
  // The records follow each other with no line ends or NULs, so a terminator left over from
  // formatting a number would fail here.
  for (std::uint8_t c : w.bytes) ASSERT_TRUE(c >= 0x20 && c < 0x7F) << int(c);
  EXPECT_EQ(std::string(w.bytes.begin() + 1024, w.bytes.begin() + 1046), "rpelcnt: 099999,099999");
}

TEST(CalsHeaderWriter, ZeroSizeIsWrittenAsZeros) {
  BitmapHandle b = Described(0, 0, 200);
  const Written w = Write(b, kHeaderModeType1);
  ASSERT_EQ(w.status, 1);
  EXPECT_EQ(std::string(w.bytes.begin() + 1024, w.bytes.begin() + 1046), "rpelcnt: 000000,000000");
}

TEST(CalsHeaderWriter, ResolutionSteps) {
  // The values sit on both sides of the midpoint between two steps, and a tie goes down: (200 +
  // 240) / 2 = 220 still gives 0200, 221 gives 0240. Values outside the range get the nearest end.
  const std::pair<int, const char*> cases[] = {{220, "0200"}, {221, "0240"}, {270, "0240"}, {271, "0300"},
                                               {350, "0300"}, {351, "0400"}, {500, "0400"}, {501, "0600"},
                                               {900, "0600"}, {901, "1200"}, {0, "0200"},   {-5, "0200"},
                                               {4000, "1200"}};
  for (const auto& [dpi, digits] : cases) {
    BitmapHandle b = Described(10, 10, dpi);
    const Written w = Write(b, kHeaderModeType1);
    ASSERT_EQ(w.status, 1);
    EXPECT_EQ(std::string(w.bytes.begin() + 1152, w.bytes.begin() + 1165), std::string("rdensty: ") + digits)
        << dpi;
  }
}

TEST(CalsHeaderWriter, EveryOrientationReadsBack) {
  for (int vp = 1; vp <= 8; ++vp) {
    // 250 lies below 270, the midpoint of 240 and 300, so 240 is written and read back.
    BitmapHandle b = Described(1234, 567, 250, vp);
    const Written w = Write(b, kHeaderModeType1);
    ASSERT_EQ(w.status, 1);
    auto io = KernelCodecsRedirects::ForStreams();
    MemoryStream in(w.bytes);
    LOADINFO info;
    std::int32_t type = -1;
    ASSERT_EQ(ReadCalsHeader(io, &in, info, &type), 1);
    EXPECT_EQ(ViewPerspectiveFromFlags(info.Flags), vp);
    EXPECT_EQ(info.Width, 1234);
    EXPECT_EQ(info.Height, 567);
    EXPECT_EQ(info.XResolution, 240) << "the written step comes back";
    EXPECT_EQ(type, kRasterType1);
  }
}

TEST(CalsHeaderWriter, Refusals) {
  struct Case {
    const char* name;
    int w, h, vp, mode;
    Status status;
    std::size_t bytesWritten;
  };
  // Mode and size are refused before the first write. The orientation is refused only when its
  // record is due, so seven records, 7 * 128 = 896 bytes, are already on the stream.
  const Case cases[] = {
      {"mode 1", 10, 10, 1, 1, -13, 0},
      {"mode 3", 10, 10, 1, 3, -13, 0},
      {"mode -1", 10, 10, 1, -1, -13, 0},
      {"ViewPerspective 0", 10, 10, 0, 2, -13, 896},
      {"ViewPerspective 9", 10, 10, 9, 2, -13, 896},
      {"width 100000", 100000, 10, 1, 2, status::kImageTooLargeForFormat, 0},
      {"height 100000", 10, 100000, 1, 2, status::kImageTooLargeForFormat, 0},
      {"negative width", -1, 10, 1, 2, status::kImageTooLargeForFormat, 0},
  };
  for (const Case& c : cases) {
    BitmapHandle b = Described(c.w, c.h, 200, c.vp);
    const Written w = Write(b, c.mode);
    EXPECT_EQ(w.status, c.status) << c.name;
    EXPECT_EQ(w.bytes.size(), c.bytesWritten) << c.name;
  }
}

TEST(CalsHeaderWriter, ShortWriteOfEachRecord) {
  for (std::uint64_t k = 1; k <= 16; ++k) {
    BitmapHandle b = Described(100, 100, 300);
    const Written w = Write(b, kHeaderModeType1, k);
    EXPECT_EQ(w.status, -5) << k;
    // The failing write stores nothing, so k = 3 leaves the two records before it, 256 bytes.
    EXPECT_EQ(w.bytes.size(), (k - 1) * 128) << k;
  }
}

TEST(CalsHeaderWriter, FormatFiveDigits) {
  // Five digits and a terminator need six chars; the x filling shows that leading zeros are really
  // written.
  char out[6] = "xxxxx";
  EXPECT_EQ(FormatFiveDigits(1728, out), 5);
  EXPECT_EQ(std::string(out), "01728");
  FormatFiveDigits(99999, out);
  EXPECT_EQ(std::string(out), "99999");
  FormatFiveDigits(0, out);
  EXPECT_EQ(std::string(out), "00000");
}

}  // namespace
