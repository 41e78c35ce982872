// fltInfo: the identify report of CALS files, read from the host's stream without closing it.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "codec/codec.h"
#include "host/codec_requests.h"
#include "host/orientation.h"
#include "tests/support/cals_headers.h"

namespace {
using namespace Orbimatix::Kernel;
using namespace Orbimatix::Kernel::Codecs;
using cals_test::CalsHeader;
using cals_test::CanonicalRecords;

// Result of one fltInfo call, with the number of stream reads it took, so a test can also tell how
// far identification got.
struct Identified {
  Status status;
  FILEINFO info;
  std::uint64_t reads;
};

// Runs fltInfo on an in-memory file. The report and the read count are copied out because the
// stream lives only as long as this call.
Identified Identify(std::vector<std::uint8_t> bytes) {
  auto io = KernelCodecsRedirects::ForStreams();
  MemoryStream stream(std::move(bytes));
  stream.Seek(999, kSeekBegin);  // identify seeks to 0 itself
  FILEINFO info;
  // A value fltInfo has to overwrite; the Type 1 report expects 0 here, which a field left alone
  // would not show.
  info.Order = 77;
  INFODISPATCH d = InfoRequest(stream, io, info);
  Codec codec;
  const Status s = codec.fltInfo(&d);
  return {s, info, stream.ReadCalls()};
}

TEST(CodecIdentify, Type1Report) {
  const Identified r = Identify(CalsHeader(CanonicalRecords("rtype: 1", "rorient: 090,270", "rpelcnt: 000033,000010")));
  ASSERT_EQ(r.status, 1);
  EXPECT_EQ(r.info.Format, 50);
  EXPECT_EQ(r.info.Compression, "CALS Raster");
  EXPECT_EQ(r.info.ViewPerspective, 8);
  EXPECT_EQ(r.info.BitsPerPixel, 1);
  EXPECT_EQ(r.info.Order, 0);
  EXPECT_EQ(r.info.Width, 33);
  EXPECT_EQ(r.info.Height, 10);
  EXPECT_EQ(r.info.XResolution, 200);
  EXPECT_EQ(r.info.YResolution, 200);
  EXPECT_EQ(r.info.SizeMem, 80) << "33 pixels need two 32-bit words a row";
}

TEST(CodecIdentify, Type2HeaderIsFormat130) {
  const Identified r = Identify(CalsHeader(CanonicalRecords("rtype: 2")));
  ASSERT_EQ(r.status, 1);
  EXPECT_EQ(r.info.Format, 130);
  EXPECT_EQ(r.info.Compression, "CCITT G4,Tiled");
}

TEST(CodecIdentify, HeaderWithoutRasterTypeIsType1) {
  auto records = CanonicalRecords();
  // Index 6 is the raster type's place among the records, so this replaces rtype and leaves the
  // header with none.
  records[6] = "srcgrph: NONE";
  const Identified r = Identify(CalsHeader(records));
  ASSERT_EQ(r.status, 1);
  EXPECT_EQ(r.info.Format, 50);
}

// A row takes (width + 31) / 32 words of 4 bytes, and SizeMem is that times the height. 65 pixels
// need 3 words, 12 bytes, so three rows report 36; 1728 pixels fill 54 words exactly, 216 bytes.
TEST(CodecIdentify, RowSizeIsWholeWords) {
  const std::pair<int, int> cases[] = {{1, 4}, {32, 4}, {33, 8}, {64, 8}, {65, 12}, {1728, 216}};
  for (const auto& [width, rowBytes] : cases) {
    const std::string pel = "rpelcnt: " + std::to_string(width) + ",3";
    const Identified r = Identify(CalsHeader(CanonicalRecords("rtype: 1", "rorient: 000,270", pel)));
    ASSERT_EQ(r.status, 1);
    EXPECT_EQ(r.info.SizeMem, rowBytes * 3) << width;
  }
}

TEST(CodecIdentify, ShortFileIsRefusedBeforeTheHeaderReader) {
  // One byte less than the probe asks for, the longest file that is still too short.
  const Identified r = Identify(std::vector<std::uint8_t>(40, 's'));
  EXPECT_EQ(r.status, -7);
  EXPECT_EQ(r.reads, 1u) << "only the 41-byte probe was tried";
}

TEST(CodecIdentify, HeaderErrorsPassThrough) {
  auto records = CanonicalRecords();
  records[6] = "rtype: 7";
  EXPECT_EQ(Identify(CalsHeader(records)).status, -9);
}

// Several bits may be set at once, and then the order of the tests decides: 0x401 gives 1,
// although 0x400 alone gives 7. With no bit set the result is 4, the same as for 0x2.
TEST(ViewPerspectiveFromFlags, TestOrder) {
  EXPECT_EQ(ViewPerspectiveFromFlags(0x30), 6) << "0x10 is tested before 0x20";
  EXPECT_EQ(ViewPerspectiveFromFlags(0x401), 1);
  EXPECT_EQ(ViewPerspectiveFromFlags(0), 4);
  const std::pair<std::uint32_t, int> bits[] = {{0x1, 1},   {0x10, 6},  {0x80, 3},  {0x20, 8},
                                                {0x100, 5}, {0x200, 2}, {0x400, 7}, {0x2, 4}};
  for (const auto& [bit, vp] : bits) EXPECT_EQ(ViewPerspectiveFromFlags(bit), vp) << bit;
}

}  // namespace
