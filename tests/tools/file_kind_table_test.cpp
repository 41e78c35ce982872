// The file-kind table: every name and extension leads to one row, magic bytes to the right reader, lists from the rows.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <set>

#include "tools/cli_options.h"
#include "tools/file_kind.h"

namespace {
using namespace cals_tool;

// Looks each row up again by kind, name and extension, then checks its help entry and the fields
// tied to reading; the lookups without a row come after the loop.
TEST(FileKindTable, NamesAndExtensionsLeadBackToTheirRow) {
  // Kept across the whole loop, so a name or extension claimed by a later row fails at its second
  // insert.
  std::set<std::string_view> names, extensions;
  std::set<FileKind> kinds;
  for (const FileKindRow& row : FileKinds()) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(kinds.insert(row.kind).second) << "one row per kind";
    EXPECT_TRUE(names.insert(row.name).second);
    // Compares addresses: RowOf must hand out the table's own row, and an equal copy would fail.
    EXPECT_EQ(&RowOf(row.kind), &row);
    EXPECT_EQ(KindFromFormatName(row.name), row.kind);
    EXPECT_FALSE(row.extensions[0].empty()) << "batches need an extension to write";
    for (std::string_view e : row.extensions) {
      // Unused slots are empty; without this skip the second one would count as a duplicate
      // extension.
      if (e.empty()) continue;
      EXPECT_TRUE(extensions.insert(e).second) << e << " claimed twice";
      std::string upper = "dir.x/PAGE" + std::string(e);
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      EXPECT_EQ(KindFromExtension("dir.x/page" + std::string(e)), row.kind);
      EXPECT_EQ(KindFromExtension(upper), row.kind);
    }
    // The spaces around the name keep it from matching inside a longer word.
    EXPECT_NE(UsageText().find("  " + std::string(row.name) + " "), std::string::npos);
    if (row.read != nullptr) {
      EXPECT_EQ(row.hostFormat != 0, row.sniff == nullptr) << "the codec identifies its own formats";
      EXPECT_FALSE(row.family.empty());
    } else {
      EXPECT_EQ(row.sniff, nullptr) << "a kind only written is never taken for an input";
      EXPECT_TRUE(row.family.empty()) << "nor listed as readable";
    }
    if (row.hostFormat != 0) {
      EXPECT_EQ(HostFormatTitle(row.hostFormat), row.title);
    }
  }
  EXPECT_EQ(KindFromExtension("dir.cal/page"), std::nullopt) << "a dot in a folder name is no extension";
  EXPECT_EQ(KindFromFormatName("jpeg"), std::nullopt);
  EXPECT_EQ(HostFormatTitle(70), "format 70");
  // Spelled out by hand, so a new readable family must be added here too.
  EXPECT_EQ(ReadableFamilies(), "CALS, G4 raster, PBM, PNG or TIFF");
}

TEST(FileKindTable, FirstBytesChooseTheReader) {
  struct Case {
    std::string head;
    FileKind reader;
  };
  // The TIFF heads hold a NUL, hence the explicit length of 8: a plain literal would end there and
  // leave three bytes of the first.
  const std::vector<Case> cases = {
      {"\x89PNG\r\n\x1a\n....", FileKind::Png},
      {std::string("II*\0....", 8), FileKind::Tiff},
      {std::string("MM\0*....", 8), FileKind::Tiff},
      {"P4\n8 8\n", FileKind::Pbm},
      {"P1 8 8", FileKind::Pbm},
      {"P6\n1 1\n255\n", FileKind::Pbm},
      {"\x1F\x8B\x08\x00", FileKind::Pbm},   // gzip'd PNM
      {"P7\n", FileKind::Cals1},             // not a PNM variant read here: the codec decides
      {"srcdocid: NONE", FileKind::Cals1},   // the codec's reader for its formats
      {"", FileKind::Cals1},
  };
  const std::string path = ::testing::TempDir() + "/file_kind_head";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    // The temporary stream closes at the end of this statement, before ReaderFor opens the path;
    // truncation keeps a longer earlier head out of a shorter one.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.head;
    EXPECT_EQ(ReaderFor(path).kind, c.reader);
  }
  std::remove(path.c_str());
}

}  // namespace
