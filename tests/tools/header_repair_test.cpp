// The repaired header view: what it changes in the first records, and reads that cross its end.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "host/redirects.h"
#include "host/stream.h"
#include "tools/header_repair.h"

namespace {
using cals_tool::HeaderRepair;
namespace K = Orbimatix::Kernel;

// Copies by iterators, so a NUL inside the text is kept as a byte like the others.
std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Records of 128 bytes from their texts, padded with spaces.
std::string Records(std::initializer_list<std::string> texts) {
  std::string out;
  // Taken by value because the list's elements are const and the padding changes the text; one
  // longer than 128 would be cut.
  for (std::string t : texts) {
    t.resize(128, ' ');
    out += t;
  }
  return out;
}

// A repair keeps every byte in its place: a CR becomes a space, the LF after it stays, and
// capitals turn small up to the colon, so "RORIENT: 000,270\r\n" gives "rorient: 000,270 \n" in
// the same 128 bytes. What follows a NUL is left alone.
TEST(HeaderRepair, CarriageReturnsAndKeyCaseInRecordsOneToEleven) {
  const struct {
    const char* name;
    std::string header;
    std::string repaired;  // empty: nothing to repair
    const char* note;
  } cases[] = {
      {"canonical", Records({"srcdocid: NONE", "rtype: 1"}), "", ""},
      {"values keep their case", Records({"srcdocid: AB-12 Rev C"}), "", ""},
      {"CR LF", Records({"rtype: 1\r\n"}), Records({"rtype: 1 \n"}), "note: header repaired (carriage returns)"},
      {"capital key after delimiters", Records({"  RTYPE: 1"}), Records({"  rtype: 1"}),
       "note: header repaired (key case)"},
      {"both", Records({"RORIENT: 000,270\r\n", "Notes: X\r"}), Records({"rorient: 000,270 \n", "notes: X "}),
       "note: header repaired (carriage returns, key case)"},
      {"text ends at a NUL", Records({std::string("srcdocid\0 \r ABC", 16)}), "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto repair = HeaderRepair::OfBytes(Bytes(c.header));
    // A header without defects yields no repair object at all, so there are no bytes or note to
    // compare.
    if (c.repaired.empty()) {
      EXPECT_FALSE(repair.has_value());
      continue;
    }
    ASSERT_TRUE(repair.has_value());
    EXPECT_EQ(repair->Bytes(), Bytes(c.repaired));
    EXPECT_EQ(repair->Note(), c.note);
  }
}

// Reads through the view show repaired bytes only within the first 1408
// bytes of the file; record 12 on is the file's own.
TEST(HeaderRepair, ReadsCrossingTheRepairedBytes) {
  // All 16 records need repair, so the five past the eleventh show whether the view wrongly
  // changes them too. The repaired part is 11 x 128 = 1408 bytes.
  std::string file;
  for (int r = 0; r < 16; ++r) file += Records({"KEY: \r"});
  const auto repair = HeaderRepair::OfBytes(Bytes(file));
  ASSERT_TRUE(repair.has_value());
  ASSERT_EQ(repair->Bytes().size(), 1408u);
  K::Codecs::KernelCodecsRedirects view = repair->Over(K::Codecs::KernelCodecsRedirects::ForStreams());

  const struct {
    std::int64_t at;
    std::int32_t count;
  } reads[] = {{0, 8}, {128, 128}, {1400, 16}, {1408, 128}, {2000, 100}};
  // The read at 1400 takes 8 bytes from each side of the border; the one at 2000 asks for 100
  // where 2048 - 2000 = 48 remain.
  for (const auto& read : reads) {
    SCOPED_TRACE(read.at);
    K::MemoryStream stream(Bytes(file));
    // Moves the stream itself, not the view, so Read has to go by the stream's own position.
    stream.Seek(read.at, K::kSeekBegin);
    // No '?' occurs in the file, so a byte counted as read but never written shows up below.
    std::string got(static_cast<std::size_t>(read.count), '?');
    const std::uint32_t n = view.Read(&stream, got.data(), read.count);
    const std::size_t expected = std::min<std::size_t>(read.count, file.size() - static_cast<std::size_t>(read.at));
    ASSERT_EQ(n, expected);
    got.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t at = static_cast<std::size_t>(read.at) + i;
      const char want = at < 1408 ? static_cast<char>(repair->Bytes()[at]) : file[at];
      ASSERT_EQ(got[i], want) << "byte " << at;
    }
  }
}

}  // namespace
