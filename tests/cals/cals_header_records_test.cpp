// Header records as text, value checks, and saves through the record-replacing redirect table.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cals/cals_header_reader.h"
#include "cals/cals_header_records.h"
#include "cals/cals_record_redirects.h"
#include "codec/codec.h"
#include "host/codec_requests.h"
#include "host/stream.h"
#include "tests/doubles/fax_double_control.h"
#include "tests/doubles/module_dir.h"
#include "tests/support/cals_headers.h"

namespace {
using namespace Orbimatix::Kernel;
using namespace Orbimatix::Kernel::Codecs;

// Covers header records as text in three steps: splitting a header into keys and values, checking
// values meant to replace records, and saving through a redirect table that puts those values into
// the file. RecordsOf does the reading for the split and save tests and expects the reader to
// succeed. The save tests write the same bitmap with and without the replacing table, both over
// one in-memory store, and compare the files byte for byte; the fax double with fixed tile sizes
// keeps the image data the same in both.
CalsHeaderRecords RecordsOf(const std::vector<std::uint8_t>& bytes) {
  MemoryStream stream(bytes);
  auto io = KernelCodecsRedirects::ForStreams();
  CalsHeaderRecords records;
  EXPECT_EQ(ReadCalsHeaderRecords(io, &stream, records), 1);
  return records;
}

TEST(CalsHeaderRecords, SplitsEachRecordIntoKeyAndValueAsFound) {
  struct Case {
    std::string record;
    std::string key, value;
  };
  // The first delimiter ends the key, and white space around key and value is dropped: "  doccls ;
  // SECRET  " gives doccls and SECRET. Keys are not checked here, so FOO passes, and the value 1
  // followed by a carriage return is read as 1 although ReadCalsHeader refuses that record.
  const std::vector<Case> cases = {
      {"srcdocid: NONE", "srcdocid", "NONE"},
      {"notes: see sheet 2: rev B, 1998", "notes", "see sheet 2: rev B, 1998"},  // delimiters inside stay
      {"figid:FIG-7", "figid", "FIG-7"},
      {"  doccls ;  SECRET  ", "doccls", "SECRET"},
      {"rtype: 1\r\n", "rtype", "1"},  // trailing white space is not part of the value
      {std::string("srcgph\0hidden", 13), "srcgph", ""},  // the text ends at NUL
      {"", "", ""},                                 // blank
      {"FOO: \xB0x", "FOO", "\xB0x"},               // bytes kept as they are
      {"rpelcnt: 001728,002200", "rpelcnt", "001728,002200"},
  };
  std::vector<std::string> texts;
  for (const Case& c : cases) texts.push_back(c.record);
  // Nine cases and two filler records make the eleven that the reader takes.
  texts.resize(11, "notes: NONE");
  const CalsHeaderRecords records = RecordsOf(cals_test::CalsHeader(texts));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(records[i].key, cases[i].key) << "record " << i + 1;
    EXPECT_EQ(records[i].value, cases[i].value) << "record " << i + 1;
  }
}

TEST(CalsHeaderRecords, ReaderStatusesAndLookup) {
  auto io = KernelCodecsRedirects::ForStreams();
  CalsHeaderRecords records;
  std::vector<std::uint8_t> header = cals_test::CalsHeader(cals_test::CanonicalRecords());

  // One byte short of 11 * 128, so the record at index 9 is whole and the one at index 10 is not.
  std::vector<std::uint8_t> short_file(header.begin(), header.begin() + 1407);
  MemoryStream truncated(short_file);
  EXPECT_EQ(ReadCalsHeaderRecords(io, &truncated, records), -7);
  EXPECT_EQ(records[9].key, "rdensty") << "the whole records before the cut are filled";
  EXPECT_EQ(records[10].key, "");

  std::vector<std::uint8_t> bare(2048, 0);
  bare[0] = 0xA0;
  MemoryStream bareStream(bare);
  EXPECT_EQ(ReadCalsHeaderRecords(io, &bareStream, records), -9);

  MemoryStream whole(header);
  whole.Seek(900, kSeekBegin);  // reads from offset 0 wherever the stream stands
  ASSERT_EQ(ReadCalsHeaderRecords(io, &whole, records), 1);
  EXPECT_EQ(FindCalsRecord(records, "doccls"), "UNCLASS");
  EXPECT_EQ(FindCalsRecord(records, "rorient"), "000,270");
  // An absent key gives nullopt, unlike a blank value, which is an empty string. The lookup does
  // not treat dtype as another name for rtype, as ReadCalsHeader does.
  EXPECT_EQ(FindCalsRecord(records, "dtype"), std::nullopt);

  auto texts = cals_test::CanonicalRecords();
  // Takes the place of the density record, so the header now holds figid twice.
  texts[9] = "figid: SECOND";
  EXPECT_EQ(FindCalsRecord(RecordsOf(cals_test::CalsHeader(texts)), "figid"), "SECOND") << "the later one counts";
}

TEST(CalsHeaderRecords, ValueChecks) {
  struct Case {
    std::string key, value;
    bool accepted;
  };
  const std::string longest(128 - 10, 'x');  // "srcdocid: " + 118
  // The room for a value depends on its key: "srcdocid: " takes 10 of the 128 bytes and leaves
  // 118, "notes: " takes 7 and leaves 121. The keys rtype and rdensty are refused whatever the
  // value. Spaces at either end are refused too, since reading the record back would strip them,
  // but inner ones are kept.
  const std::vector<Case> cases = {
      {"srcdocid", "AB-12/7 rev.3 (sheet 1 of 2)", true},
      {"notes", "~!@#$%^&*()_+{}|\"<>?`-=[]\\;',./", true},
      {"srcdocid", longest, true},
      {"srcdocid", longest + "x", false},
      {"notes", std::string(128 - 7, 'n'), true},
      {"notes", std::string(128 - 6, 'n'), false},
      {"rtype", "1", false},
      {"rdensty", "0300", false},
      {"SRCDOCID", "x", false},
      {"title", "x", false},
      {"figid", "", false},
      {"figid", "tab\there", false},
      {"figid", "line\nfeed", false},
      {"figid", "del\x7F", false},
      {"figid", "caf\xC3\xA9", false},
      {"figid", " lead", false},
      {"figid", ",lead", false},
      {"figid", ":lead", false},
      {"figid", ";lead", false},
      {"figid", "trail ", false},
      {"figid", "in side", true},
  };
  for (const Case& c : cases) {
    const CalsRecordResult result = CheckCalsRecordValue(c.key, c.value);
    EXPECT_EQ(result.ok(), c.accepted) << c.key << "=" << c.value << ": " << result.message;
    if (!c.accepted) {
      EXPECT_EQ(result.status, -13);
      EXPECT_FALSE(result.message.empty());
    }
  }
  CalsRecordValues values;
  EXPECT_TRUE(values.Empty());
  // Set applies the same key rule as the check above and leaves the collection as it was on
  // refusal.
  EXPECT_FALSE(values.Set("rtype", "2").ok());
  EXPECT_TRUE(values.Empty()) << "a refused value is not stored";
}

class RecordSaves : public ::testing::Test {
 protected:
  void SetUp() override {
    modules.Place("fax-double");
    bitmap.Width = 1000;
    bitmap.Height = 700;
    bitmap.XResolution = 300;
    bitmap.ViewPerspective = 6;
    // One size for each of the 2 x 2 tiles that 1000 x 700 pixels cover.
    control.tileSizes = {40, 41, 42, 43};
  }
  // Saves through `io`, a table over `store`.
  std::vector<std::uint8_t> Save(KernelCodecsRedirects io, std::int32_t format) {
    SAVEDISPATCH d = SaveRequest("out", io, bitmap, format, &control);
    EXPECT_EQ(codec.fltSave(&d), 1);
    // Every save writes the same name, so the bytes are returned as a copy that a later save
    // cannot change.
    return store.Get("out");
  }
  cals_test::ScopedModuleDirectory modules;
  BitmapHandle bitmap;
  cals_test::FaxDoubleControl control;
  Codec codec;
  MemoryFiles store;
};

TEST_F(RecordSaves, GivenRecordsReplaceTheDefaultsAndNothingElse) {
  CalsRecordValues values;
  ASSERT_TRUE(values.Set("srcdocid", "DOC-0042").ok());
  ASSERT_TRUE(values.Set("doccls", "RESTRICTED").ok());
  ASSERT_TRUE(values.Set("notes", "scanned 1994, re-saved").ok());
  for (const std::int32_t format : {50, 130}) {
    SCOPED_TRACE(format);
    const std::vector<std::uint8_t> plain = Save(store.Redirects(), format);
    std::vector<std::uint8_t> given = Save(WithCalsRecords(store.Redirects(), values), format);
    // Replacing a record must not move anything behind it, whatever the length of the new value.
    ASSERT_EQ(given.size(), plain.size());
    const CalsHeaderRecords records = RecordsOf(given);
    EXPECT_EQ(FindCalsRecord(records, "srcdocid"), "DOC-0042");
    EXPECT_EQ(FindCalsRecord(records, "dstdocid"), "NONE") << "not given: the codec's default stays";
    EXPECT_EQ(FindCalsRecord(records, "doccls"), "RESTRICTED");
    EXPECT_EQ(FindCalsRecord(records, "notes"), "scanned 1994, re-saved");
    // Records 1, 6 and 11, which hold srcdocid, doccls and notes and start at bytes 0, 640 and
    // 1280.
    for (const std::size_t r : {0u, 5u, 10u}) {
      EXPECT_NE(std::vector<std::uint8_t>(given.begin() + r * 128, given.begin() + r * 128 + 128),
                std::vector<std::uint8_t>(plain.begin() + r * 128, plain.begin() + r * 128 + 128));
      // Blanked here and in the plain file below, so that the final comparison covers just the
      // bytes that must not change. The keys were looked up before this, while the records were
      // still intact.
      std::fill(given.begin() + r * 128, given.begin() + (r + 1) * 128, 0);
    }
    std::vector<std::uint8_t> rest = plain;
    for (const std::size_t r : {0u, 5u, 10u}) std::fill(rest.begin() + r * 128, rest.begin() + (r + 1) * 128, 0);
    EXPECT_EQ(given, rest) << "every other byte as the codec wrote it";

    // The codec's own reader takes the new header exactly like the old one.
    MemoryStream stream(Save(WithCalsRecords(store.Redirects(), values), format));
    auto io = KernelCodecsRedirects::ForStreams();
    LOADINFO info;
    // Neither expected type is -1, so the value compared below must come from the header.
    std::int32_t type = -1;
    ASSERT_EQ(ReadCalsHeader(io, &stream, info, &type), 1);
    EXPECT_EQ(type, format == 50 ? kRasterType1 : kRasterType2Header);
    EXPECT_EQ(info.Width, 1000);
    EXPECT_EQ(info.Height, 700);
    EXPECT_EQ(info.XResolution, 300);
  }
}

TEST_F(RecordSaves, OtherFormatsAndEmptyValuesAreUntouched) {
  CalsRecordValues values;
  ASSERT_TRUE(values.Set("srcdocid", "DOC-0042").ok());
  bitmap.Width = 1024;  // the binary-header raster stores whole bytes
  // Both calls write the same file, but each returns its own copy, so the order in which the macro
  // evaluates them does not matter.
  EXPECT_EQ(Save(WithCalsRecords(store.Redirects(), values), 129), Save(store.Redirects(), 129));
  // An empty set of values must leave even a format with text records as the codec wrote it.
  EXPECT_EQ(Save(WithCalsRecords(store.Redirects(), CalsRecordValues{}), 50), Save(store.Redirects(), 50));
}

}  // namespace
