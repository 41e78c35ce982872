// Claimed sizes far beyond the data (huge headers, 65535 x 65528, 65535 tiles): refused or within the memory limit.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "fuzz/common/codec_requests.h"
#include "host/bitmap.h"
#include "tests/hardening/samples.h"
#include "tests/support/cals_headers.h"
#include "tests/support/counting_redirects.h"

namespace {
using namespace cals_hardening;
using Orbimatix::Kernel::pixel_memory::InUse;
using Orbimatix::Kernel::pixel_memory::Limit;
using Orbimatix::Kernel::pixel_memory::SetLimit;

// 64 MiB is 67,108,864 bytes. At 1 bit per pixel, 20000 x 20000 needs 2500 x 20000 = 50,000,000
// bytes and fits, while 65535 rows of 8192 bytes need about 512 MiB and do not, so the claims fall
// on both sides of the limit.
constexpr std::uint64_t kHostLimit = 64ull << 20;

// The pixel limit is shared by the whole process, so the old value goes back in the destructor,
// also when a failed ASSERT leaves the test early. Copying is deleted because a second object
// would restore the limit a second time, at the wrong moment.
class ScopedPixelLimit {
 public:
  explicit ScopedPixelLimit(std::uint64_t bytes) : saved_(Limit()) { SetLimit(bytes); }
  ~ScopedPixelLimit() { SetLimit(saved_); }
  ScopedPixelLimit(const ScopedPixelLimit&) = delete;
  ScopedPixelLimit& operator=(const ScopedPixelLimit&) = delete;

 private:
  std::uint64_t saved_;
};

// Only the type and the pixel count vary between claims; orientation and density stay fixed, so a
// refusal can be put down to the claimed size.
Bytes TextHeader(const std::string& rtype, const std::string& rpelcnt) {
  return cals_test::CalsHeader(cals_test::CanonicalRecords(rtype, "rorient: 000,270", rpelcnt, "rdensty: 0300"));
}

// Eight bytes of coded data: whatever they decode to, they end thousands
// of lines before the claimed image does.
const Bytes kFewCodedBytes = {0xFF, 0xFF, 0x00, 0x10, 0x01, 0x00, 0x10, 0x01};

// A binary G4 header (41 bytes and 87 zero bytes) for height x (widthBytes
// x 8), without auxiliary table, the directory holding 0 for every tile.
Bytes BinaryHeader(std::uint16_t height, std::uint16_t widthBytes) {
  Bytes b(128, 0);
  // Both divisions round up to whole 512-pixel tiles: 65535 rows give 128 and 8191 x 8 = 65528
  // columns give 128, so 16384 tiles. With 4 bytes for each entry the data then starts at 128 +
  // 65536 = 65664.
  const std::uint32_t tiles = ((height + 511u) / 512u) * ((widthBytes * 8u + 511u) / 512u);
  const std::uint32_t data = 128 + 4 * tiles;
  b[0] = 0x80;
  // Height and width are stored low byte first, but the data offset at byte 8 high byte first:
  // 65664 is written as 00 01 00 80.
  b[4] = static_cast<std::uint8_t>(height);
  b[5] = static_cast<std::uint8_t>(height >> 8);
  b[6] = static_cast<std::uint8_t>(widthBytes);
  b[7] = static_cast<std::uint8_t>(widthBytes >> 8);
  for (int i = 0; i < 4; ++i) b[8 + i] = static_cast<std::uint8_t>(data >> (24 - 8 * i));
  b[29] = 0x01;  // FormatFlag, big-endian
  b[30] = 0x68;  // OrientationMarker 0x4568
  b[31] = 0x45;
  b[36] = 6;  // DirectoryKind for more than 252 tiles
  return b;
}

// Directory entries of `size` bytes each for `tiles` tiles, then `data` bytes.
Bytes WithDirectory(Bytes header, std::uint32_t tiles, std::uint16_t size, std::size_t data) {
  // An entry is two zero bytes and then the size, low byte first, so 65535 becomes 00 00 FF FF.
  // The count is independent of the header's: 3 entries after a header for 16384 tiles end the
  // file at byte 140, far before its data offset of 65664.
  for (std::uint32_t i = 0; i < tiles; ++i) {
    for (std::uint8_t v : {std::uint8_t{0}, std::uint8_t{0}, static_cast<std::uint8_t>(size),
                           static_cast<std::uint8_t>(size >> 8)})
      header.push_back(v);
  }
  header.insert(header.end(), data, 0x00);
  return header;
}

// A tiled file whose width and height fields (text header or ODA) claim
// 255 x 257 tiles of 512: 65535 in all.
constexpr std::uint32_t kManyTilesWidth = 255 * 512, kManyTilesHeight = 257 * 512;
// Overwrites four bytes in place without a bounds check; the caller must make sure that at + 4
// lies within b.
void PutBigEndian(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
// Width and height each occur three times, the height 6 bytes after its width, and all are patched
// so that the copies agree. The offsets count from the start of a bare stream and do not hold
// behind a text header.
Bytes ClaimManyTiles(Bytes bare) {
  for (std::size_t at : {21u, 273u, 329u}) PutBigEndian(bare, at, kManyTilesWidth);
  for (std::size_t at : {27u, 279u, 335u}) PutBigEndian(bare, at, kManyTilesHeight);
  return bare;
}
// The same with a complete tile-type list (3 bytes a tile) before the
// file's own container and tiles, so the loader walks the tile headers.
Bytes ClaimManyTilesWithList(const Bytes& bare) {
  Bytes b = ClaimManyTiles(bare);
  // The old entry count must be read before the length is overwritten, since it locates the end of
  // the existing list. For two tiles t is 2, the length goes from 6 to 196605, and 196599 zero
  // bytes are inserted, moving the container and tiles back.
  const std::uint32_t t = cals_fuzz::BigEndian32(b, cals_fuzz::kOdaTileTypeLength) / 3;
  const std::uint32_t claimed = 255 * 257;
  PutBigEndian(b, cals_fuzz::kOdaTileTypeLength, 3 * claimed);
  const auto listEnd = b.begin() + static_cast<std::ptrdiff_t>(cals_fuzz::kOdaTileTypes + 3 * t);
  b.insert(listEnd, 3 * (claimed - t), 0x00);
  return b;
}

// One damaged file, built only when its test runs. A claim that does not set needsTiled is handed
// an empty bareType2 and must not read from it.
struct Claim {
  const char* what;
  // The file, built from a bare-form Type 2 file when `needsTiled`.
  std::function<Bytes(const Bytes& bareType2)> build;
  bool needsTiled;
};

// Test names come from the position in this table, so new claims belong at the end if the existing
// names are to stay.
const Claim kClaims[] = {
    {"Type 1 header claiming 99999 x 99999, 8 bytes of data",
     [](const Bytes&) {
       Bytes b = TextHeader("rtype: 1", "rpelcnt: 099999,099999");
       b.insert(b.end(), kFewCodedBytes.begin(), kFewCodedBytes.end());
       return b;
     },
     false},
    {"Type 1 header claiming 20000 x 20000 (within the limit), 8 bytes of data",
     [](const Bytes&) {
       Bytes b = TextHeader("rtype: 1", "rpelcnt: 020000,020000");
       b.insert(b.end(), kFewCodedBytes.begin(), kFewCodedBytes.end());
       return b;
     },
     false},
    {"Type 1 header claiming 99999 x 99999, no data",
     [](const Bytes&) { return TextHeader("rtype: 1", "rpelcnt: 099999,099999"); }, false},
    {"binary header claiming 65535 x 65528, directory cut short",
     [](const Bytes&) { return WithDirectory(BinaryHeader(65535, 8191), 3, 4, 0); }, false},
    {"binary header claiming 65535 x 65528, full directory, 100 bytes of tiles",
     [](const Bytes&) { return WithDirectory(BinaryHeader(65535, 8191), 16384, 0, 100); }, false},
    {"binary header claiming 65535 x 65528, every tile 65535 bytes, 100 bytes of tiles",
     [](const Bytes&) { return WithDirectory(BinaryHeader(65535, 8191), 16384, 65535, 100); }, false},
    {"Type 2 header claiming 99999 x 99999 over a two-tile stream",
     [](const Bytes& bare) {
       Bytes b = TextHeader("rtype: 2", "rpelcnt: 099999,099999");
       b.insert(b.end(), bare.begin(), bare.end());
       return b;
     },
     true},
    {"Type 2 header claiming 65535 tiles over a two-tile stream",
     [](const Bytes& bare) {
       // 130560 x 131584 is 255 x 257 tiles, while the stream below still describes its own 600 x
       // 100 image, so the two disagree.
       Bytes b = TextHeader("rtype: 2", "rpelcnt: 130560,131584");
       b.insert(b.end(), bare.begin(), bare.end());
       return b;
     },
     true},
    {"bare Type 2 claiming 65535 tiles, tile-type list short", [](const Bytes& bare) { return ClaimManyTiles(bare); },
     true},
    {"bare Type 2 claiming 65535 tiles, full tile-type list, two tiles",
     [](const Bytes& bare) { return ClaimManyTilesWithList(bare); }, true},
};

// GoogleTest finds this by argument-dependent lookup and prints the description in place of the
// object's raw bytes.
void PrintTo(const Claim& c, std::ostream* os) { *os << c.what; }

class ClaimedSize : public ::testing::TestWithParam<Claim> {};

TEST_P(ClaimedSize, RefusedOrDecodedWithinTheLimit) {
  const Claim& claim = GetParam();
  Bytes bare;
  if (claim.needsTiled) {
    // 600 pixels span two 512-pixel tiles and 100 rows one, which gives the two-tile stream the
    // claims name.
    const Sample s = MakeSample(Form::Type2Bare, 600, 100);
    ASSERT_FALSE(s.bytes.empty()) << s.reason;
    bare = s.bytes;
  }
  const Bytes file = claim.build(bare);
  // Set only after the sample is made, so that the lowered limit applies to the damaged file
  // alone. The baseline is read next, before any request for that file.
  const ScopedPixelLimit limit(kHostLimit);
  const std::uint64_t before = InUse();

  cals_fuzz::Codec codec;
  const cals_fuzz::Identified id = cals_fuzz::Identify(codec, file);
  EXPECT_TRUE(id.status == 1 || id.status < 0) << claim.what << ": identify gave " << id.status;
  {
    // The inner scope destroys the loaded bitmap and the redirects before InUse is compared with
    // the baseline; without it a successful load would still hold its pixels there.
    cals_test::CountingRedirects io;
    io.Files().Put("claim", file);
    const cals_fuzz::Loaded loaded = cals_fuzz::Load(codec, io.Table(), "claim");
    std::printf("%s: identify %d, load %d\n", claim.what, id.status, loaded.status);
    EXPECT_TRUE(loaded.status == 1 || loaded.status < 0) << claim.what << ": load gave " << loaded.status;
    if (loaded.status == 1) {
      EXPECT_LE(loaded.bitmap.SizeBytes(), kHostLimit) << claim.what;
    }
    EXPECT_EQ(io.closes, 1) << claim.what;
  }
  EXPECT_EQ(InUse(), before) << claim.what << ": pixel memory still held after the bitmap is gone";
}

// The index serves as name because GoogleTest accepts only letters, digits and underscores, and
// the descriptions contain spaces and commas.
INSTANTIATE_TEST_SUITE_P(Claims, ClaimedSize, ::testing::ValuesIn(kClaims),
                         [](const ::testing::TestParamInfo<Claim>& p) { return "Claim" + std::to_string(p.index); });

}  // namespace
