// The 41-byte header of the binary-header G4 raster: record, validator and writer.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "host/bitmap.h"
#include "host/records.h"
#include "host/status.h"

namespace Orbimatix::Kernel::Codecs {

// Byte layout at file offset 0 (LE little-endian, BE big-endian). After
// ValidateBinaryG4Header accepts a block, every multi-byte field holds its
// value in host order, offset 6 holds ImageWidth in pixels, offset 20
// AuxWidth in pixels and Resolution dots per inch with 0 read as 200.
//
//   0  u32 LE  Signature          0x80, or 1 (then Resolution is BE)
//   4  u16 LE  ImageHeight        not 0
//   6  u16 LE  WidthBytes         -> ImageWidth = WidthBytes x 8 (mod 65536), not 0
//   8  u32 BE  DataOffset         start of the coded tiles
//  12  u8      TileCountByte      N when N <= 252, else 0; not read
//  13  u8      reserved, 0
//  14  u32 LE  AuxTableOffset     128 + 4 x N; not read
//  18  u16 LE  AuxHeightDiv8      not read
//  20  u16 LE  AuxWidthBytes      -> AuxWidth = AuxWidthBytes x 8 (mod 65536)
//  22  u32 BE  reserved           decoded, not tested
//  26  u8      AuxTileCount       at most 6; entries of the auxiliary table
//  27  u8      reserved, 0
//  28  u16 BE  FormatFlag         0 or 1
//  30  u32 LE  OrientationMarker  0x4568 upright
//  34  u16 LE  reserved, 0
//  36  u8      DirectoryKind      4 (numbered entries) or 6 (positional)
//  37  u8      reserved, 0
//  38  u16 LE  Resolution         (BE when Signature is 1); 0 means 200
//  40  u8      reserved, 0
#pragma pack(push, 1)
struct BinaryG4Header {
  std::uint32_t Signature;
  std::uint16_t ImageHeight;
  union {
    std::uint16_t WidthBytes;  // as stored
    std::uint16_t ImageWidth;  // decoded
  };
  std::uint32_t DataOffset;
  std::uint8_t TileCountByte;
  std::uint8_t Reserved13;
  std::uint32_t AuxTableOffset;
  std::uint16_t AuxHeightDiv8;
  union {
    std::uint16_t AuxWidthBytes;  // as stored
    std::uint16_t AuxWidth;       // decoded
  };
  std::uint32_t Reserved22;
  std::uint8_t AuxTileCount;
  std::uint8_t Reserved27;
  std::uint16_t FormatFlag;
  std::uint32_t OrientationMarker;
  std::uint16_t Reserved34;
  std::uint8_t DirectoryKind;
  std::uint8_t Reserved37;
  std::uint16_t Resolution;
  std::uint8_t Reserved40;
};
#pragma pack(pop)
static_assert(sizeof(BinaryG4Header) == 41, "the header is 41 bytes on disk");

inline constexpr std::uint32_t kUprightOrientationMarker = 0x4568;
inline constexpr std::uint32_t kBinaryG4Signature = 0x80;
inline constexpr std::uint32_t kBinaryG4SignatureBigEndianResolution = 1;
inline constexpr std::uint16_t kBinaryG4DefaultResolution = 200;

// Decodes the block in place and accepts (1) or refuses (-9) it. A refused
// block may be half decoded and is of no further use.
Status ValidateBinaryG4Header(BinaryG4Header& header);

// Whole bytes of a row as WidthBytes states them: (width + 7) / 8.
constexpr std::int32_t BinaryG4WidthBytes(std::int32_t width) { return (width + 7) / 8; }

// True for a bitmap of 1 to 65528 pixels (WidthBytes 1 to 8191; 8192 bytes
// would decode as width 0) and 1 to 65535 lines.
bool BinaryG4HeaderCanState(const BitmapHandle& bitmap);

// Builds the header for save.pBitmap into `header` and writes the 41 bytes
// and then 87 zero bytes, one write each: 1, or -5 on a short write. A bitmap
// the header cannot state is refused with -17 before anything is written.
Status WriteBinaryG4Header(Stream* stream, SAVEDISPATCH& save, BinaryG4Header& header);

}  // namespace Orbimatix::Kernel::Codecs
