// `cals check`, its --report and --salvage on damaged tiled files: each directory fault and failed tile named.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "tests/tools/bitmap_fixtures.h"
#include "tests/tools/run_process.h"
#include "tests/tools/tool_tree.h"

namespace {
using namespace cals_test;

// 3 x 3 tiles, the last column and row partial (the width whole bytes, as
// the format states it); every tile drawn apart so that a tile's data
// decoded in another's place shows.
constexpr int kSide = 1104;
constexpr std::size_t kTiles = 9;
constexpr std::size_t kDirectory = 128;

BitmapHandle TilePattern() {
  BitmapHandle b;
  b.Allocate(kSide, kSide, 1);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const int tile = y / 512 * 3 + x / 512;
      SetPixel(b, x, y, (x / (3 + tile) + y / (5 + tile)) % 3 == 0);
    }
  return b;
}

// A binary-header G4 raster file and where its tiles lie, from its header
// and directory as written.
struct G4Tiled {
  std::string bytes;
  std::size_t Entry(std::size_t k) const { return kDirectory + 4 * k; }
  std::size_t TileSize(std::size_t k) const {
    return static_cast<std::uint8_t>(bytes[Entry(k) + 2]) | static_cast<std::uint8_t>(bytes[Entry(k) + 3]) << 8;
  }
  std::size_t TileStart(std::size_t k) const {
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) at = at << 8 | static_cast<std::uint8_t>(bytes[8 + i]);
    for (std::size_t i = 0; i < k; ++i) at += TileSize(i);
    return at;
  }
  // Coded data that is no G4 at the start of tile k.
  void Spoil(std::size_t k) { bytes.replace(TileStart(k), 8, std::string(8, '\0')); }
};

// A CALS Type 2 file as the writer lays it out: the text header, the
// 361-byte layout prefix, 3 bytes of tile type per tile (02 01 v), the tile
// container's 6-byte header, and each tile as 04 84 and 4 length bytes.
struct Type2 {
  static constexpr std::size_t kList = 2048 + 361;
  std::string bytes;
  void SetType(std::size_t k, char type) { bytes[kList + 3 * k + 2] = type; }
  std::size_t TileHeader(std::size_t k) const {
    std::size_t at = kList + 3 * kTiles + 6;
    for (std::size_t i = 0; i < k; ++i) {
      std::size_t size = 0;
      for (int b = 2; b < 6; ++b) size = size << 8 | static_cast<std::uint8_t>(bytes[at + b]);
      at += 6 + size;
    }
    return at;
  }
  void Spoil(std::size_t k) { bytes.replace(TileHeader(k) + 6, 8, std::string(8, '\0')); }
};

class TiledCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(tree_.Work() + "/page.pbm", std::ios::binary) << PbmBytes(page_);
    ASSERT_EQ(RunProgram({tree_.Program(), "convert", tree_.Work() + "/page.pbm", tree_.Work() + "/good.g4t"}).exitCode,
              0);
    good_.bytes = Slurp(tree_.Work() + "/good.g4t");
    ASSERT_EQ(good_.bytes.size(), good_.TileStart(kTiles)) << "the fixture's layout: tiles back to back to the end";
    ASSERT_EQ(RunProgram({tree_.Program(), "convert", tree_.Work() + "/page.pbm", tree_.Work() + "/good.ct2"}).exitCode,
              0);
    type2_.bytes = Slurp(tree_.Work() + "/good.ct2");
    ASSERT_EQ(type2_.bytes.size(), type2_.TileHeader(kTiles)) << "the fixture's layout: tiles back to back to the end";
  }
  // Runs `cals check` on the file and expects the verdict, its exit status
  // and each reason in the line.
  void ExpectCheck(const std::string& path, const std::string& verdict, const std::vector<std::string>& reasons) {
    const ProcessResult r = RunProgram({tree_.Program(), "check", path});
    EXPECT_EQ(r.exitCode, verdict == "damaged" ? 1 : 0) << r.out << r.err;
    EXPECT_TRUE(r.out.starts_with(path + ": " + verdict + (reasons.empty() ? "\n" : ": "))) << r.out;
    for (const std::string& reason : reasons) EXPECT_NE(r.out.find(reason), std::string::npos) << r.out;
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = tree_.Work() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  ToolTree tree_;
  const BitmapHandle page_ = TilePattern();
  G4Tiled good_;
  Type2 type2_;
};

TEST_F(TiledCheck, DirectoryFaultsAndFailedTilesAreNamed) {
  struct Case {
    const char* name;
    std::function<void(G4Tiled&)> damage;
    const char* verdict;
    std::vector<std::string> reasons;
  };
  const Case cases[] = {
      {"whole.g4t", [](G4Tiled&) {}, "ok", {}},
      {"repeated.g4t",
       [](G4Tiled& f) { f.bytes[f.Entry(4)] = 2; },
       "damaged",
       {"tile directory entries 2 and 4 both name tile 2 (the earlier entry's tile is lost)",
        "tile 4 has no tile directory entry (loaded white)"}},
      {"unfilled.g4t",
       [](G4Tiled& f) { f.bytes.replace(kDirectory, 4 * kTiles, std::string(4 * kTiles, '\0')); },
       "damaged",
       {"every tile directory entry is all zero (a directory never filled in): the image loads white"}},
      // In a numbered directory an all-zero entry names tile 0 once more.
      {"zero-entry.g4t",
       [](G4Tiled& f) { f.bytes.replace(f.Entry(8), 4, std::string(4, '\0')); },
       "damaged",
       {"tile directory entries 0 and 8 both name tile 0 (the earlier entry's tile is lost)",
        "tile 8 has no tile directory entry (loaded white)"}},
      {"cut.g4t",
       [](G4Tiled& f) { f.bytes.resize(f.bytes.size() - 10); },
       "damaged",
       {"tile 8 lies past the end of the data (bytes ",
        "G4 data: tile 8 of 9 failed (tile data lies beyond the end of the file)"}},
      {"spoiled.g4t",
       [](G4Tiled& f) {
         f.Spoil(3);
         f.Spoil(5);
       },
       "damaged",
       {"G4 data: tiles 3, 5 of 9 failed (invalid G4 code word)"}},
      {"no-such-tile.g4t",
       [](G4Tiled& f) { f.bytes[f.Entry(1)] = 9; },
       "damaged",
       {"tile directory entry 1 names tile 9 of only 9", "cannot be decoded: "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    G4Tiled file = good_;
    c.damage(file);
    ExpectCheck(Write(c.name, file.bytes), c.verdict, c.reasons);
  }
}

// Beyond 252 tiles every directory entry carries 0 and entries are read in
// place: an all-zero one is a tile without coded data, which loads white.
TEST_F(TiledCheck, APositionalDirectoryTakesAnAllZeroEntryForATileWithoutData) {
  BitmapHandle tall;
  tall.Allocate(1024, 127 * 512, 1);  // 2 x 127 tiles
  for (int y = 0; y < tall.Height; y += 97) SetPixel(tall, y % 1024, y, true);
  std::ofstream(tree_.Work() + "/tall.pbm", std::ios::binary) << PbmBytes(tall);
  ASSERT_EQ(RunProgram({tree_.Program(), "convert", tree_.Work() + "/tall.pbm", tree_.Work() + "/tall.g4t"}).exitCode,
            0);
  G4Tiled file{Slurp(tree_.Work() + "/tall.g4t")};
  ASSERT_EQ(file.bytes[file.Entry(5)], 0) << "entries of a positional directory carry no number";
  // Tile 5's data taken out and its entry zeroed: the other tiles stay in place.
  file.bytes.erase(file.TileStart(5), file.TileSize(5));
  file.bytes.replace(file.Entry(5), 4, std::string(4, '\0'));
  ExpectCheck(Write("tall-blank.g4t", file.bytes), "warnings",
              {"tile directory entry 5 all zero (no coded data: loaded white)"});
}

TEST_F(TiledCheck, Type2TileTypesAndTileDataAreChecked) {
  struct Case {
    const char* name;
    std::function<void(Type2&)> damage;
    const char* verdict;
    std::vector<std::string> reasons;
  };
  const Case cases[] = {
      {"whole.ct2", [](Type2&) {}, "ok", {}},
      {"null-tiles.ct2",
       [](Type2& f) {
         f.SetType(1, 0);
         f.SetType(2, 1);
         f.SetType(7, 1);
       },
       "ok",
       {"note: tile 1 null-background (no coded data: white); note: tiles 2, 7 null-foreground (no coded data: "
        "black)"}},
      // The ODA stream without the text header: the bare form.
      {"bare.ct2",
       [](Type2& f) {
         f.SetType(2, 1);
         f.bytes.erase(0, 2048);
       },
       "ok",
       {"note: tile 2 null-foreground (no coded data: black)"}},
      {"bad-type.ct2",
       [](Type2& f) { f.SetType(4, 7); },
       "damaged",
       {"tile 4 has tile type 7, none of 0, 1, 2", "cannot be decoded: "}},
      {"cut.ct2",
       [](Type2& f) { f.bytes.resize(f.bytes.size() - 10); },
       "damaged",
       {"tile 8 lies past the end of the data (bytes ",
        "G4 data: tile 8 of 9 failed (tile data lies beyond the end of the file)"}},
      {"cut-short.ct2",
       [](Type2& f) { f.bytes.resize(f.TileHeader(7) + 3); },
       "damaged",
       {"the tile data ends after 7 of 9 tiles", "cannot be decoded: "}},
      {"spoiled.ct2",
       [](Type2& f) {
         f.Spoil(3);
         f.Spoil(5);
       },
       "damaged",
       {"G4 data: tiles 3, 5 of 9 failed (invalid G4 code word)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Type2 file = type2_;
    c.damage(file);
    ExpectCheck(Write(c.name, file.bytes), c.verdict, c.reasons);
  }
}

TEST_F(TiledCheck, SalvageNamesTheFailedTilesAndKeepsTheRest) {
  G4Tiled file = good_;
  file.Spoil(3);
  file.Spoil(5);
  const std::string path = Write("spoiled.g4t", file.bytes);
  const std::string failed = "tiles 3, 5 of 9 failed (invalid G4 code word)";

  const ProcessResult refused = RunProgram({tree_.Program(), "convert", path, tree_.Work() + "/out.pbm"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("; " + failed + ", the rest could be saved with --salvage (status "), std::string::npos)
      << refused.err;

  const ProcessResult salvaged = RunProgram({tree_.Program(), "convert", "--salvage", path, tree_.Work() + "/out.pbm"});
  EXPECT_EQ(salvaged.exitCode, 3) << salvaged.err;
  EXPECT_NE(salvaged.err.find(path + ": salvaged: " + failed + ", the rest decoded"), std::string::npos)
      << salvaged.err;
  const BitmapHandle back = ReadPbm(tree_.Work() + "/out.pbm");
  ASSERT_EQ(back.Width, kSide);
  ASSERT_EQ(back.Height, kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const int tile = y / 512 * 3 + x / 512;
      if (tile != 3 && tile != 5) {
        ASSERT_EQ(Pixel(back, x, y), Pixel(page_, x, y)) << x << "," << y;
      }
    }
}

TEST_F(TiledCheck, ReportHasOneLinePerFileWithTheVerdictAndTheIdentifiedFormat) {
  Type2 nullTiles = type2_;
  nullTiles.SetType(2, 1);
  G4Tiled spoiled = good_;
  spoiled.Spoil(3);
  const std::vector<std::string> files = {Write("whole.g4t", good_.bytes), Write("null.ct2", nullTiles.bytes),
                                          Write("spoiled.g4t", spoiled.bytes),
                                          Write("junk.g4t", std::string(300, 'x'))};
  const std::string report = tree_.Work() + "/../check.jsonl";
  std::vector<std::string> command = {tree_.Program(), "check", "--report", report};
  command.insert(command.end(), files.begin(), files.end());
  const ProcessResult r = RunProgram(command);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.out.find(files[2] + ": damaged: G4 data: tile 3 of 9 failed"), std::string::npos) << r.out;
  // Each line parsed alone; the fields that vary by file printed one line each.
  const ProcessResult parsed = RunProgram(
      {"/usr/bin/python3", "-c",
       "import json,sys\n"
       "for line in open(sys.argv[1]):\n"
       "  e = json.loads(line)\n"
       "  print(e['input'].rsplit('/', 1)[1], e['verdict'], e['format'], e['width'], e['height'], len(e['reasons']),"
       " e['notes'])",
       report});
  EXPECT_EQ(parsed.out,
            "whole.g4t ok binary-header G4 raster, tiled 1104 1104 0 []\n"
            "null.ct2 ok CALS Type 2, tiled 1104 1104 0 ['tile 2 null-foreground (no coded data: black)']\n"
            "spoiled.g4t damaged binary-header G4 raster, tiled 1104 1104 1 []\n"
            "junk.g4t damaged None None None 1 []\n")
      << parsed.err;

  // A report that cannot be written fails the run.
  const ProcessResult unwritable =
      RunProgram({tree_.Program(), "check", "--report", tree_.Work() + "/no/such/dir/r.jsonl", files[0]});
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_NE(unwritable.err.find("cannot write the report"), std::string::npos) << unwritable.err;
}

}  // namespace
