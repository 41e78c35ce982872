// Damaged Type 2 files: truncations at every structural boundary, bad tags and lengths, hostile sizes, a byte sweep.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "cals/cals_header_reader.h"
#include "cals_tiled/oda_reader.h"
#include "tests/cals_tiled/oda_builders.h"

namespace {
using namespace Orbimatix::Kernel;
using namespace Orbimatix::Kernel::Codecs;
using namespace cals_test;

// One changed stretch of the ODA stream, at an offset of the written layout.
struct Patch {
  // Counted from the start of the ODA stream, so one number fits both forms; CheckPatches adds
  // base, 2048 behind a text header and 0 for the bare form.
  std::size_t at;
  // Overwrites as many bytes as it holds and inserts none, so everything behind it keeps its
  // offset.
  Bytes bytes;
  Status expected;
  const char* what;
};

class TiledDamage : public TiledFixture {
 protected:
  // Loads `file` with each patch applied at base + at, one at a time.
  void CheckPatches(const Bytes& file, std::size_t base, std::initializer_list<Patch> patches) {
    for (const Patch& p : patches) {
      SCOPED_TRACE(p.what);
      // A fresh copy for each patch, so damage does not add up and a status belongs to one patch.
      Bytes damaged = file;
      std::copy(p.bytes.begin(), p.bytes.end(), damaged.begin() + static_cast<std::ptrdiff_t>(base + p.at));
      EXPECT_EQ(LoadBytes(damaged), p.expected);
    }
  }
};

struct Cut {
  std::size_t keep;  // bytes left of the file
  Status expected;
  const char* where;
};

TEST_F(TiledDamage, TruncatedHeaderForm) {
  // Structures start at 2048 plus their stream offset: first descriptor 237, content portion 293,
  // last tile 985. The window ends at 2048 + 293 + 256 = 2597, so 2596 fails. The load passes once
  // 2048 + 985 + 8 = 3041 bytes are there, although nearly all of the last tile's data is missing.
  const Cut cuts[] = {
      {2047, -7, "before the document profile"},
      {2055, -7, "inside the profile's first 8 bytes"},
      {2290, -7, "inside the first descriptor's 8 bytes"},
      {2340, -7, "inside the second descriptor"},
      {2596, -7, "one byte short of the 256-byte window"},
      {2439, -7, "inside the first tile's header"},
      {3040, -7, "inside the last tile's header"},
      {3041, 1, "inside the last tile's data: the coder's matter"},
  };
  const Bytes file = ExampleFile();
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.where);
    EXPECT_EQ(LoadBytes(Slice(file, 0, c.keep)), c.expected);
  }
}

TEST_F(TiledDamage, TruncatedBareForm) {
  const Cut cuts[] = {
      {40, -7, "shorter than the probe"},
      {240, -7, "inside the first descriptor's 8 bytes"},
      {548, -7, "one byte short of the window"},
      {390, -7, "inside the first tile's header"},
      {992, -7, "inside the last tile's header"},
  };
  const Bytes bare = ExampleBareFile();
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.where);
    EXPECT_EQ(LoadBytes(Slice(bare, 0, c.keep)), c.expected);
    FILEINFO info;
    // The window ends at 293 + 256 = 549, so the cut at 992 lies beyond what identify reads.
    if (c.keep < 549) {
      EXPECT_EQ(Identify(Slice(bare, 0, c.keep), info), c.expected) << "identify reads up to the window";
    }
  }
}


TEST_F(TiledDamage, CorruptedTagsAndLengthsHeaderForm) {
  const Bytes file = ExampleFile();
  // -7 means that the bytes ran out, -9 that the structure is wrong. A first tile of 0x1000 = 4096
  // bytes in a file of 3174 gives -7, while a last length of 0xffffffff, whose end does not fit in
  // 32 bits, gives -9. A short list length must be 3 bytes per tile, 18 for six tiles, so 17 is
  // refused.
  CheckPatches(file, kOdaStart,
               {
                   {1, Hex("05"), -9, "profile length short and wrong: the walk meets no A2 or A3"},
                   {237, Hex("a1"), -9, "first descriptor tag"},
                   {293, Hex("a4"), -9, "content portion tag"},
                   {318, Hex("00"), -9, "no raster coding attributes: no anchor, no list at the window's end"},
                   {351, Hex("01"), -9, "anchor changed"},
                   {356, Hex("11"), -9, "short list length 17 for 6 tiles"},
                   {356, Hex("80"), -9, "indefinite list not ended by 00 00"},
                   {379, Hex("31"), -9, "container tag"},
                   {379, Hex("24"), 1, "constructed OCTET STRING as container"},
                   {385, Hex("24"), -9, "first tile tag"},
                   {386, Hex("83"), -9, "tile length with three length bytes"},
                   {386, Hex("80"), -9, "tile with indefinite length"},
                   {387, Hex("00 00 10 00"), -7, "first tile longer than the file"},
                   {986, Hex("84 ff ff ff ff"), -9, "last tile's end beyond 4 GiB"},
               });
}

TEST_F(TiledDamage, CorruptedBareForm) {
  const Bytes bare = ExampleBareFile();
  // Width is the element 80 04 at 327 and height 81 04 at 333, so a 12-byte patch sets both. With
  // tiles of 512 x 512, 0x20000 = 131072 on each side gives 256 * 256 = 65536 tiles, which is
  // refused.
  CheckPatches(
      bare, 0,
      {
          {1, Hex("82"), -9, "profile with two length bytes"},
          {252, Hex("a5"), -9, "second descriptor tag"},
          {333, Hex("82"), -9, "width not followed by the height tag"},
          {327, Hex("80 04 00 00 00 00"), -9, "width 0"},
          {333, Hex("81 04 00 00 00 00"), -9, "height 0"},
          {327, Hex("80 04 80 00 00 00"), -9, "width beyond 31 bits"},
          {327, Hex("80 04 00 02 00 00 81 04 00 02 00 00"), -9, "65536 tiles"},
          {327, Hex("80 04 00 01 ff 00 81 04 00 00 ff 00"), -7, "65535 tiles pass, their list runs past the file"},
      });
}

TEST_F(TiledDamage, HostileFourthDescriptor) {
  const Bytes bare = ExampleBareFile();
  struct Case {
    Bytes descriptor;
    Status expected;
    const char* what;
  };
  // The rest is header plus content length minus the 8 bytes already read: 2 + 3 - 8 = -3 in the
  // first case, 4 + 266 - 8 = 262 in the second and 4 + 260 - 8 = 256 in the third, which just
  // fits.
  const Case cases[] = {
      {Hex("a2 03 02 01 02 a6 08 a1"), -9, "shorter than the 8 bytes read: negative rest"},
      {Cat({Hex("a2 82 01 0a"), Bytes(266, 0xa6)}), -9, "a rest of 262, more than the work buffer"},
      {Cat({Hex("a2 82 01 04"), Bytes(260, 0xa6)}), 1, "a rest of exactly 256"},
      {Cat({Hex("a2 80 02 01 02 41 01 31"), Bytes(8, 0)}), -9, "indefinite length: no rest to read"},
      {Hex("a2 09 02 01 02 41 01 31 a6 06 80"), 1, "pel path cut off by the end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The two written descriptors and the filler come first, which makes the tested one the
    // fourth.
    const Bytes file = InsertAt(bare, kContentPortionAt, Cat({FillerDescriptor(), c.descriptor}));
    EXPECT_EQ(LoadBytes(file), c.expected);
  }
}

TEST_F(TiledDamage, TextHeaderSizesWithoutTiles) {
  const Bytes oda = ExampleBareFile();
  // The ODA stream behind the header is intact and states 1200 x 700, so the refusal comes from
  // the text header's size. 200000 needs 391 tiles a side, 152881 in all.
  for (const char* rpelcnt : {"rpelcnt: 000000,000700", "rpelcnt: 001200,000000", "rpelcnt: 001200,x",
                              "rpelcnt: 200000,200000"}) {
    SCOPED_TRACE(rpelcnt);
    EXPECT_EQ(LoadBytes(Cat({TypeTwoHeader(rpelcnt), oda})), -9);
    EXPECT_TRUE(control.calls.empty());
  }
}

// Every byte of the layout and the first tile headers, set to values that
// matter to a BER reader: whatever the result, it is a status of the
// loader, and (under the sanitizers) no access strays outside a buffer.
TEST_F(TiledDamage, ByteSweepGivesOnlyStatuses) {
  const Bytes header = ExampleFile();
  const Bytes bare = ExampleBareFile();
  const std::uint8_t values[] = {0x00, 0x02, 0x04, 0x7f, 0x80, 0x81, 0x82, 0x84, 0xa2, 0xa3, 0xff};
  for (const Bytes* file : {&header, &bare}) {
    const std::size_t base = file == &header ? kOdaStart : 0;
    // The first tile's header ends at 390, so 400 bytes take in the whole layout and the start of
    // the tile's data.
    for (std::size_t at = 0; at < 400; ++at) {
      for (std::uint8_t v : values) {
        Bytes damaged = *file;
        damaged[base + at] = v;
        const Status s = LoadBytes(damaged);
        EXPECT_TRUE(s == 1 || s == -7 || s == -9) << "byte " << at << " = " << int(v) << ": " << s;
      }
    }
  }
}

}  // namespace
