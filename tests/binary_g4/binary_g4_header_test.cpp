// The 41-byte header: the validator's decoding and refusals, and the bytes the writer stores.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>

#include "binary_g4/binary_g4_header.h"
#include "tests/binary_g4/binary_g4_bytes.h"

namespace {
using namespace Orbimatix::Kernel;
using namespace Orbimatix::Kernel::Codecs;
using binary_g4_test::Bytes;

// Tests the 41-byte header in both directions. Validate copies raw bytes into the packed record
// and has the validator decode them there, so the validator tests look at a status and, on
// success, at the converted fields. Write runs the writer for one bitmap size over a memory stream
// and keeps what it returned, stored and filled in. The two meet in the round-trip test, where the
// first 41 bytes written go back through Validate. The acceptance and refusal cases patch a few
// bytes of the good 1728 x 2200 header, so that only the patched field can explain the result.
struct Validated {
  Status status;
  BinaryG4Header header;
};

// The copy takes sizeof v.header bytes with no length check, so the argument must hold at least a
// whole header. The validator rewrites fields in the copy, which leaves the caller's bytes as
// stored.
Validated Validate(const Bytes& bytes) {
  Validated v{};
  std::memcpy(&v.header, bytes.data(), sizeof v.header);
  v.status = ValidateBinaryG4Header(v.header);
  return v;
}

// The packed record's fields are read by value: gtest would bind a reference
// to a misaligned field.
template <class T>
T Value(T field) {
  return field;
}

// Takes the bytes by value, so the shared base header stays unchanged and calls can be nested to
// patch two places. A patch running past the end makes at() throw instead of writing outside the
// vector.
Bytes Patched(Bytes bytes, std::size_t at, std::initializer_list<std::uint8_t> with) {
  for (std::uint8_t b : with) bytes.at(at++) = b;
  return bytes;
}

// The stored bytes behind some of these values: height 98 08 is 0x0898 = 2200, width d8 00 is 216
// bytes x 8 = 1728, and the data offset 00 00 00 e8 is 232 only when read high byte first.
TEST(BinaryG4Validator, DecodesTheWorkedHeaderInPlace) {
  const Validated v = Validate(binary_g4_test::kHeader1728x2200At300);
  ASSERT_EQ(v.status, 1);
  EXPECT_EQ(Value(v.header.Signature), 0x80u);
  EXPECT_EQ(Value(v.header.ImageHeight), 2200);
  EXPECT_EQ(Value(v.header.ImageWidth), 1728);
  EXPECT_EQ(Value(v.header.DataOffset), 232u) << "big-endian";
  EXPECT_EQ(Value(v.header.AuxTableOffset), 208u);
  EXPECT_EQ(Value(v.header.AuxHeightDiv8), 192);
  EXPECT_EQ(Value(v.header.AuxWidth), 1024) << "64 bytes of 8 pixels";
  EXPECT_EQ(Value(v.header.AuxTileCount), 6);
  EXPECT_EQ(Value(v.header.FormatFlag), 1) << "big-endian";
  EXPECT_EQ(Value(v.header.OrientationMarker), kUprightOrientationMarker);
  EXPECT_EQ(Value(v.header.Resolution), 300);
}

// With signature 1 the bytes 01 2c are 0x012c = 300; read in the other order they would be 11265,
// so a mixed-up order cannot pass. A stored 0 becomes 200 under either signature.
TEST(BinaryG4Validator, ResolutionOrderFollowsTheSignature) {
  const Bytes& base = binary_g4_test::kHeader1728x2200At300;
  const struct {
    const char* what;
    Bytes bytes;
    std::uint16_t resolution;
  } cases[] = {
      {"signature 0x80, little-endian", base, 300},
      {"signature 1, big-endian", Patched(Patched(base, 0, {0x01}), 38, {0x01, 0x2c}), 300},
      {"signature 1, 0 is the default", Patched(Patched(base, 0, {0x01}), 38, {0x00, 0x00}), 200},
      {"signature 0x80, 0 is the default", Patched(base, 38, {0x00, 0x00}), 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Validated v = Validate(c.bytes);
    ASSERT_EQ(v.status, 1);
    EXPECT_EQ(Value(v.header.Resolution), c.resolution);
  }
}

// These cases pin down the validator's tolerance: tightening it would reject files that load
// today. The patch at 12 spans six bytes and keeps byte 13 at 0, since that reserved byte is
// tested. WidthBytes 8191 is the largest that fits, as 8191 x 8 = 65528.
TEST(BinaryG4Validator, AcceptsWhatItDoesNotTest) {
  const Bytes& base = binary_g4_test::kHeader1728x2200At300;
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"FormatFlag 0", Patched(base, 28, {0x00, 0x00})},
      {"DirectoryKind 6", Patched(base, 36, {0x06})},
      {"AuxTileCount 0", Patched(base, 26, {0x00})},
      {"other orientation marker", Patched(base, 30, {0x00, 0x00, 0x00, 0x00})},
      {"reserved field at 22", Patched(base, 22, {0xff, 0xff, 0xff, 0xff})},
      {"TileCountByte and AuxTableOffset", Patched(base, 12, {0x99, 0x00, 0x11, 0x22, 0x33, 0x44})},
      {"WidthBytes 8191", Patched(base, 6, {0xff, 0x1f})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Validate(c.bytes).status, 1);
  }
}

// Each case changes one field and expects the same status, -9. A FormatFlag stored as 01 00 reads
// as 256 because the field is big-endian, and WidthBytes 8192 gives 65536, which is 0 in 16 bits.
TEST(BinaryG4Validator, Refusals) {
  const Bytes& base = binary_g4_test::kHeader1728x2200At300;
  const struct {
    const char* what;
    std::size_t at;
    std::initializer_list<std::uint8_t> bytes;
  } cases[] = {
      {"signature 0x80 stored big-endian", 0, {0x00, 0x00, 0x00, 0x80}},
      {"signature 2", 0, {0x02}},
      {"signature 0x180", 0, {0x80, 0x01}},
      {"height 0", 4, {0x00, 0x00}},
      {"WidthBytes 0", 6, {0x00, 0x00}},
      {"WidthBytes 8192 wraps to width 0", 6, {0x00, 0x20}},
      {"AuxTileCount 7", 26, {0x07}},
      {"FormatFlag stored little-endian", 28, {0x01, 0x00}},
      {"FormatFlag 2", 28, {0x00, 0x02}},
      {"DirectoryKind 0", 36, {0x00}},
      {"DirectoryKind 5", 36, {0x05}},
      {"reserved byte 13", 13, {0x01}},
      {"reserved byte 27", 27, {0x01}},
      {"reserved byte 37", 37, {0x01}},
      {"reserved byte 40", 40, {0x01}},
      {"reserved field at 34, low byte", 34, {0x01}},
      {"reserved field at 34, high byte", 35, {0x01}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Validate(Patched(base, c.at, c.bytes)).status, -9);
  }
}

// Runs the writer for a bitmap into a memory stream.
struct Written {
  Status status;
  Bytes bytes;
  // Counts attempted writes, including one that was made to fail.
  std::uint64_t writeCalls;
  // The block the writer fills for its caller, separate from the bytes that reached the stream.
  BinaryG4Header header;
};

Written Write(std::int32_t width, std::int32_t height, std::int32_t xResolution, std::uint64_t failWritesFrom = 0) {
  auto io = KernelCodecsRedirects::ForStreams();
  MemoryStream stream;
  // Write calls are numbered from 1, which leaves 0 free to mean that no write fails.
  if (failWritesFrom != 0) stream.FailWritesFrom(failWritesFrom);
  BitmapHandle bitmap;
  bitmap.Width = width;
  bitmap.Height = height;
  bitmap.XResolution = xResolution;
  SAVEDISPATCH d;
  d.pRedirects = &io;
  d.pBitmap = &bitmap;
  Written w{};
  w.status = WriteBinaryG4Header(&stream, d, w.header);
  w.bytes = stream.Bytes();
  w.writeCalls = stream.WriteCalls();
  return w;
}

TEST(BinaryG4Writer, WorkedHeadersByteForByte) {
  const struct {
    std::int32_t width, height, resolution;
    const Bytes& expected;
  } cases[] = {
      {1728, 2200, 300, binary_g4_test::kHeader1728x2200At300},
      {512, 512, 200, binary_g4_test::kHeader512x512At200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const Written w = Write(c.width, c.height, c.resolution);
    ASSERT_EQ(w.status, 1);
    // Slice does no bounds check, so the length must be settled before the slices below are taken.
    ASSERT_EQ(w.bytes.size(), 128u);
    EXPECT_EQ(binary_g4_test::Slice(w.bytes, 0, 41), c.expected);
    EXPECT_EQ(binary_g4_test::Slice(w.bytes, 41, 87), Bytes(87, 0));
    EXPECT_EQ(w.writeCalls, 2u) << "one write for the header, one for the zero bytes";
  }
}

// Stored fields by bitmap size: the auxiliary grid, and how the directory is
// numbered (252 tiles at most, not 255).
TEST(BinaryG4Writer, TileCountAndAuxiliaryFields) {
  // The auxiliary grid is counted in 512-pixel tiles, which are 64 units in either field: 192 and
  // 128 mean 3 rows of 2, hence 6 tiles. In the larger bitmaps here it stays at 3 x 2 however many
  // main tiles there are. From 253 tiles on, the count byte is 0 and the directory kind is 6
  // instead of 4.
  const struct {
    std::int32_t width, height;
    std::uint8_t auxTileCount, tileCountByte, directoryKind;
    std::uint16_t auxHeightDiv8, auxWidthBytes;
  } cases[] = {
      {512, 512, 1, 1, 4, 64, 64},
      {513, 513, 4, 4, 4, 128, 128},
      {512, 1025, 3, 3, 4, 192, 64},
      {1728, 2200, 6, 20, 4, 192, 128},
      {12 * 512, 21 * 512, 6, 252, 4, 192, 128},  // 252 tiles
      {11 * 512, 23 * 512, 6, 0, 6, 192, 128},    // 253 tiles
      {15 * 512, 17 * 512, 6, 0, 6, 192, 128},    // 255 tiles
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const Written w = Write(c.width, c.height, 300);
    ASSERT_EQ(w.status, 1);
    const std::uint32_t tiles = ((c.width + 511) / 512) * ((c.height + 511) / 512);
    EXPECT_EQ(w.bytes[26], c.auxTileCount);
    EXPECT_EQ(w.bytes[12], c.tileCountByte);
    EXPECT_EQ(w.bytes[36], c.directoryKind);
    EXPECT_EQ(w.bytes[18] | w.bytes[19] << 8, c.auxHeightDiv8);
    EXPECT_EQ(w.bytes[20] | w.bytes[21] << 8, c.auxWidthBytes);
    // The two offsets are stored in opposite byte orders, this one low byte first and the data
    // offset high byte first. For 1728 x 2200 they are 128 + 4 x 20 = 208 and 128 + 4 x 26 = 232.
    const std::uint32_t auxTableOffset = w.bytes[14] | w.bytes[15] << 8 | w.bytes[16] << 16 | w.bytes[17] << 24;
    const std::uint32_t dataOffset = w.bytes[8] << 24 | w.bytes[9] << 16 | w.bytes[10] << 8 | w.bytes[11];
    EXPECT_EQ(auxTableOffset, 128 + 4 * tiles);
    EXPECT_EQ(dataOffset, 128 + 4 * (tiles + c.auxTileCount));
    EXPECT_EQ(Value(w.header.AuxTileCount), c.auxTileCount) << "the save reads it from the block";
  }
}

// Whatever the writer builds for a size it accepts, the validator takes back
// with the width widened to whole bytes.
TEST(BinaryG4Writer, ValidatorTakesBackWhatItBuilds) {
  // Width 1001 takes 126 bytes and so comes back as 1008; 65521 takes 8191 bytes and comes back as
  // 65528, the widest the header can state. Height is kept exactly, and a bitmap resolution of 0
  // comes back as 200.
  const struct {
    std::int32_t width, height, resolution;
    std::uint16_t imageWidth, decodedResolution;
  } cases[] = {
      {8, 1, 300, 8, 300},          {1001, 10, 200, 1008, 200},   {65528, 65535, 65535, 65528, 65535},
      {65521, 3, 400, 65528, 400},  {15, 7, 0, 16, 200},          {4096, 4096, 72, 4096, 72},
      {1, 1, 300, 8, 300},          {7, 2, 300, 8, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.resolution);
    Written w = Write(c.width, c.height, c.resolution);
    ASSERT_EQ(w.status, 1);
    const Validated v = Validate(binary_g4_test::Slice(w.bytes, 0, 41));
    ASSERT_EQ(v.status, 1);
    EXPECT_EQ(Value(v.header.ImageWidth), c.imageWidth);
    EXPECT_EQ(Value(v.header.ImageHeight), c.height);
    EXPECT_EQ(Value(v.header.Resolution), c.decodedResolution);
  }
}

// 300 is 0x012c, stored as 2c 01. 200 is stored as 0, which the validator turns back into 200.
TEST(BinaryG4Writer, StoresResolutionLittleEndianAndTheDefaultAsZero) {
  EXPECT_EQ(binary_g4_test::Slice(Write(600, 600, 300).bytes, 38, 2), (Bytes{0x2c, 0x01}));
  EXPECT_EQ(binary_g4_test::Slice(Write(600, 600, 200).bytes, 38, 2), (Bytes{0x00, 0x00}));
}

// A size the 16-bit fields cannot state, or one the validator would refuse,
// is refused before a byte is written: widths from 65529 on take 8192 bytes,
// which WidthBytes x 8 wraps to width 0.
TEST(BinaryG4Writer, RefusesSizesTheHeaderCannotState) {
  const struct {
    std::int32_t width, height;
  } cases[] = {{0, 100},     {-8, 100},    {-7, 100}, {65529, 100}, {65535, 100},
               {65536, 100}, {100, 65536}, {100, 0},  {100, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const Written w = Write(c.width, c.height, 300);
    EXPECT_EQ(w.status, -17);
    EXPECT_EQ(w.writeCalls, 0u);
  }
}

// Failing call 1 stops at the header, so the zero bytes are never attempted; failing call 2 lets
// the header through and breaks on the zero bytes.
TEST(BinaryG4Writer, ShortWriteOfEitherPieceIsWriteFailed) {
  for (std::uint64_t failing : {1, 2}) {
    SCOPED_TRACE(failing);
    const Written w = Write(1728, 2200, 300, failing);
    EXPECT_EQ(w.status, -5);
    EXPECT_EQ(w.writeCalls, failing) << "nothing is retried";
  }
}

}  // namespace
