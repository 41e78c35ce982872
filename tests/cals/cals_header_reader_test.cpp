// ReadCalsHeader: what a header yields, the variants it accepts and the ones it refuses.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>

#include "cals/cals_header_reader.h"
#include "host/orientation.h"
#include "host/records.h"
#include "tests/support/cals_headers.h"

namespace {
using namespace Orbimatix::Kernel;
using namespace Orbimatix::Kernel::Codecs;
using cals_test::CalsHeader;
using cals_test::CanonicalRecords;

// Runs ReadCalsHeader over headers built in memory and checks the status, the LOADINFO fields, the
// raster type and how far the stream was read. Most tests start from the canonical records, change
// one or two, lay them out with CalsHeader and pass the bytes to Read, which gathers the results
// in this struct. The parameterised suites do the same for one replaced record per variant. Number
// parsing and the orientation table are also tested directly, since the header tests reach only
// some of their cases.
struct ReadOutcome {
  Status status;
  LOADINFO info;
  std::int32_t rasterType;
  std::int64_t position;
};

// The preset type is a value no header yields, so a raster type the reader did not write can be
// told from one it did.
ReadOutcome Read(std::vector<std::uint8_t> bytes, std::int32_t presetType = -99) {
  auto io = KernelCodecsRedirects::ForStreams();
  MemoryStream stream(std::move(bytes));
  stream.Seek(77, kSeekBegin);  // the reader positions the stream itself
  ReadOutcome out{0, {}, presetType, 0};
  out.status = ReadCalsHeader(io, &stream, out.info, &out.rasterType);
  out.position = stream.Position();
  return out;
}

TEST(CalsHeaderReader, CanonicalType1Header) {
  const ReadOutcome r = Read(CalsHeader(CanonicalRecords()));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.rasterType, kRasterType1);
  EXPECT_EQ(r.info.Format, 50);
  EXPECT_EQ(r.info.BitsPerPixel, 1);
  // Comes from the canonical record rorient: 000,270.
  EXPECT_EQ(r.info.Flags, 0x1u);
  EXPECT_EQ(r.info.Width, 1728);
  EXPECT_EQ(r.info.Height, 2200);
  EXPECT_EQ(r.info.XResolution, 200);
  EXPECT_EQ(r.info.YResolution, 200);
  // 1408 is 11 records of 128 bytes.
  EXPECT_EQ(r.position, 1408) << "records 12 to 16 are never read";
}

// One record replaced (or added) and what the reader makes of it.
struct Variant {
  const char* name;
  int record;  // 0-based record to replace
  std::string text;
  // For any status but 1 the fields below are not compared, so refused variants put 0 there.
  Status status;
  std::int32_t rasterType;  // -99: left as preset
  std::int32_t width, height, resolution;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw bytes.
void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

class CalsHeaderVariants : public ::testing::TestWithParam<Variant> {};

TEST_P(CalsHeaderVariants, Read) {
  const Variant& v = GetParam();
  auto records = CanonicalRecords();
  // Extends the list with blank records when the variant lies past its end, which keeps the index
  // below valid.
  if (v.record >= static_cast<int>(records.size())) records.resize(v.record + 1, "");
  records[v.record] = v.text;
  const ReadOutcome r = Read(CalsHeader(records));
  EXPECT_EQ(r.status, v.status);
  if (v.status != 1) return;
  EXPECT_EQ(r.rasterType, v.rasterType);
  EXPECT_EQ(r.info.Width, v.width);
  EXPECT_EQ(r.info.Height, v.height);
  EXPECT_EQ(r.info.XResolution, v.resolution);
  EXPECT_EQ(r.info.YResolution, v.resolution);
}

// 9 characters and 119 spaces fill the 128-byte record exactly; the line feed has to end the
// value.
const std::string kLfThenSpaces = std::string("rtype: 1\n") + std::string(119, ' ');

// Status 1 does not mean that the numbers are usable: 200dpi gives resolution -1, the huge number
// gives width -1, and an unknown key in place of the density record leaves resolution 0. The NUL
// variant passes its length, 17, because a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Accepted, CalsHeaderVariants,
    ::testing::Values(
        Variant{"Type2", 6, "rtype: 2", 1, kRasterType2Header, 1728, 2200, 200},
        Variant{"DtypeAsRtype", 6, "dtype: 1", 1, kRasterType1, 1728, 2200, 200},
        Variant{"Rdensity", 9, "rdensity: 300", 1, kRasterType1, 1728, 2200, 300},
        Variant{"ResolutionWithUnit", 9, "rdensty: 200dpi", 1, kRasterType1, 1728, 2200, -1},
        Variant{"Brackets", 8, "rpelcnt: [1728],[2200]", 1, kRasterType1, 1728, 2200, 200},
        Variant{"LineFeedSeparates", 6, kLfThenSpaces, 1, kRasterType1, 1728, 2200, 200},
        Variant{"SemicolonSeparates", 6, "rtype;1", 1, kRasterType1, 1728, 2200, 200},
        Variant{"UnknownKeyInRecord10", 9, "foo: 1", 1, kRasterType1, 1728, 2200, 0},
        Variant{"UnknownKeyInRecord11", 10, "foo: bar", 1, kRasterType1, 1728, 2200, 200},
        Variant{"AlternateKeyAnywhere", 3, "txtfileid: x", 1, kRasterType1, 1728, 2200, 200},
        Variant{"MisspelledDoccls", 5, "docls: UNCLASS", 1, kRasterType1, 1728, 2200, 200},
        Variant{"NulHidesRest", 0, std::string("srcdocid\0 garbage", 17), 1, kRasterType1, 1728, 2200, 200},
        Variant{"HugeNumberIsMinusOne", 8, "rpelcnt: 99999999999,2200", 1, kRasterType1, -1, 2200, 200},
        Variant{"NoRtypeRecordLeavesPreset", 6, "srcgrph: NONE", 1, -99, 1728, 2200, 200}),
    [](const auto& info) { return info.param.name; });

// A missing or incomplete value and a blank record give -7; an unknown key or a value that is not
// accepted gives -9. An unknown key is refused in records 4 and 9, though records 10 and 11 may
// hold one. A carriage return after the 1 is refused where a bare line feed is accepted.
INSTANTIATE_TEST_SUITE_P(
    Refused, CalsHeaderVariants,
    ::testing::Values(Variant{"RtypeThree", 6, "rtype: 3", -9, 0, 0, 0, 0},
                      Variant{"RtypeWithoutValue", 6, "rtype:", -7, 0, 0, 0, 0},
                      Variant{"RtypeCarriageReturn", 6, "rtype: 1\r\n", -9, 0, 0, 0, 0},
                      Variant{"RpelcntOneNumber", 8, "rpelcnt: 1728", -7, 0, 0, 0, 0},
                      Variant{"RorientOneAngle", 7, "rorient: 000", -7, 0, 0, 0, 0},
                      Variant{"UnknownKeyInRecord4", 3, "foo: 1", -9, 0, 0, 0, 0},
                      Variant{"UnknownKeyInRecord9", 8, "foo: 1", -9, 0, 0, 0, 0},
                      Variant{"CapitalKey", 6, "RTYPE: 1", -9, 0, 0, 0, 0},
                      Variant{"EqualsSign", 6, "rtype=1", -9, 0, 0, 0, 0},
                      Variant{"BlankRecord4", 3, "", -7, 0, 0, 0, 0},
                      Variant{"BlankRecord11WithoutNotes", 10, "", -7, 0, 0, 0, 0}),
    [](const auto& info) { return info.param.name; });

TEST(CalsHeaderReader, NotesAllowsBlankRecordsAfterIt) {
  auto records = CanonicalRecords();
  records[0] = "notes: early";
  // Without the notes record ahead of it this blank would give -7, as in the BlankRecord4 variant.
  records[3] = "";
  EXPECT_EQ(Read(CalsHeader(records)).status, 1);
}

TEST(CalsHeaderReader, TwoOrientationRecordsAccumulate) {
  auto records = CanonicalRecords();
  records[9] = "rorient: 090,090";  // record 10 may hold any known key
  const ReadOutcome r = Read(CalsHeader(records));
  EXPECT_EQ(r.status, 1);
  // 0x1 from 000,270 in record 8 combined with 0x100 from 090,090 in record 10.
  EXPECT_EQ(r.info.Flags, 0x101u);
}

// What the orientation records of a header leave in Flags, and the
// ViewPerspective identify makes of that.
TEST(CalsHeaderReader, OrientationRecords) {
  struct Case {
    const char* name;
    std::string record8;  // record 8 as written, or another key in its place
    std::uint32_t flags;
    std::int32_t viewPerspective;
  };
  // A record states the pel path first, then the line progression. For 270,000 the progression
  // becomes (0 - 270) mod 360 = 90, hence the bit of 270,090, which is 0x400. A record that sets
  // no bit leaves Flags 0 and perspective 4, while a header without the record gets 0x1 and
  // perspective 1.
  const Case cases[] = {
      {"no rorient record is upright", "figid: NONE", 0x1, 1},
      {"000,270", "rorient: 000,270", 0x1, 1},
      {"000,090 keeps its own mapping", "rorient: 000,090", 0x0, 4},
      {"a pair that sets no bit", "rorient: 045,270", 0x0, 4},
      {"absolute 270,000 is 270,090", "rorient: 270,000", 0x400, 7},
      {"absolute 090,180 is 090,090", "rorient: 090,180", 0x100, 5},
      {"absolute 270,180 is 270,270", "rorient: 270,180", 0x10, 6},
      {"absolute 090,000 is 090,270", "rorient: 090,000", 0x20, 8},
      {"000,180 is no quarter turn from its pel path", "rorient: 000,180", 0x0, 4},
      {"180,000 is no quarter turn from its pel path", "rorient: 180,000", 0x200, 2},
  };
  for (const Case& c : cases) {
    auto records = CanonicalRecords();
    records[7] = c.record8;
    const ReadOutcome r = Read(CalsHeader(records));
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.info.Flags, c.flags) << c.name;
    EXPECT_EQ(ViewPerspectiveFromFlags(r.info.Flags), c.viewPerspective) << c.name;
  }
}

TEST(CalsHeaderReader, RecordsBeyondElevenAreIgnored) {
  auto bytes = CalsHeader(CanonicalRecords());
  // Fills the rest with varied bytes, many of them not text, which would be refused if they were
  // parsed as records.
  for (std::size_t i = 1408; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  EXPECT_EQ(Read(bytes).status, 1);
}

TEST(CalsHeaderReader, FileLengths) {
  auto bytes = CalsHeader(CanonicalRecords());
  // Exactly the eleven records that are read; one byte less leaves the last of them incomplete.
  bytes.resize(1408);
  EXPECT_EQ(Read(bytes).status, 1);
  bytes.resize(1407);
  EXPECT_EQ(Read(bytes).status, -7);
  EXPECT_EQ(Read({'s', 'r', 'c', 'd', 'o', 'c', 'i'}).status, -7);  // fewer than 8 bytes
}

TEST(CalsHeaderReader, ForeignFiles) {
  std::vector<std::uint8_t> tiff(200, 0);
  std::memcpy(tiff.data(), "II*\0", 4);
  // The first token is already no known key, so the result is -9 and the short length does not
  // come into it.
  EXPECT_EQ(Read(tiff).status, -9);
  EXPECT_EQ(Read(std::vector<std::uint8_t>(2048, 0)).status, -7) << "a NUL first byte is a record without a token";
  EXPECT_EQ(Read(std::vector<std::uint8_t>(2048, ' ')).status, -7);
}

TEST(ParseHeaderNumber, Values) {
  EXPECT_EQ(ParseHeaderNumber(""), 0);
  EXPECT_EQ(ParseHeaderNumber("001728"), 1728);
  // Brackets are skipped wherever they stand, not just around a whole number.
  EXPECT_EQ(ParseHeaderNumber("[17]28"), 1728);
  EXPECT_EQ(ParseHeaderNumber("12a"), -1);
  EXPECT_EQ(ParseHeaderNumber("2147483647"), 2147483647);
  EXPECT_EQ(ParseHeaderNumber("2147483648"), -1) << "beyond 32 bits, without signed overflow";
}

TEST(SetOrientationFlag, Table) {
  struct Case {
    int lineProgression, pelPath;
    std::uint32_t bit;
  };
  // The arguments come in the reverse order of the record, line progression first. For 180,90 the
  // progression becomes 180 - 90 = 90, so it sets the same bit as 90,90; for 0,90 it becomes 270,
  // the bit of 270,90. An odd progression may still set a bit, as 45,270 does, whereas the odd pel
  // path in 270,45 sets none.
  const Case cases[] = {{270, 0, 0x1},   {270, 90, 0x20},  {270, 180, 0x80}, {270, 270, 0x10}, {270, 45, 0},
                        {90, 90, 0x100}, {90, 180, 0x200}, {90, 270, 0x400}, {90, 0, 0},       {45, 270, 0x400},
                        {-1, 0, 0},
                        // 0 and 180 are absolute directions, taken as (L - P) mod 360
                        {0, 270, 0x400}, {180, 90, 0x100}, {180, 270, 0x10}, {0, 90, 0x20},
                        {0, 0, 0},       {180, 0, 0},      {0, 180, 0x200},  {180, 180, 0x200}};
  for (const Case& c : cases) {
    // Starts from 0 for each case because the function adds its bit to those already set.
    std::uint32_t flags = 0;
    SetOrientationFlag(c.lineProgression, c.pelPath, flags);
    EXPECT_EQ(flags, c.bit) << c.lineProgression << "," << c.pelPath;
  }
}

}  // namespace
