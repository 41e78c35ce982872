// The 41-byte header of the binary-header G4 raster: record, validator and writer.
#pragma once

#include <cstdint>

#include "host/records.h"
#include "host/status.h"

namespace Orbimatix::Kernel::Codecs {

// Byte layout at file offset 0 (LE little-endian, BE big-endian). After
// ValidateBinaryG4Header accepts a block, every multi-byte field holds its
// value in host order, offset 6 holds ImageWidth in pixels and offset 20
// AuxWidth in pixels.
//
//   0  u32 LE  Signature          0x80, or 1 (then Resolution is BE)
//   4  u16 LE  ImageHeight
//   6  u16 LE  WidthBytes         -> ImageWidth = WidthBytes x 8 (mod 65536)
//   8  u32 BE  DataOffset
//  12  u8      TileCountByte
//  13  u8      reserved, 0
//  14  u32 LE  AuxTableOffset
//  18  u16 LE  AuxHeightDiv8
//  20  u16 LE  AuxWidthBytes      -> AuxWidth = AuxWidthBytes x 8 (mod 65536)
//  22  u32 BE  reserved
//  26  u8      AuxTileCount       at most 6
//  27  u8      reserved, 0
//  28  u16 BE  FormatFlag         0 or 1
//  30  u32 LE  OrientationMarker  0x4568 upright
//  34  u16 LE  reserved, 0
//  36  u8      DirectoryKind      4 or 6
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

// Decodes the block in place and accepts (1) or refuses (-9) it.
Status ValidateBinaryG4Header(BinaryG4Header& header);

// Builds the header for the bitmap into `header` and writes the 41 bytes and
// 87 zero bytes, one write each. 1 or -5.
Status WriteBinaryG4Header(Stream* fd, SAVEDISPATCH& save, BinaryG4Header& header);

}  // namespace Orbimatix::Kernel::Codecs
