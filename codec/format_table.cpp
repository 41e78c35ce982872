// The format table: each format's row, its loader adapted to what the probe found.
// SPDX-License-Identifier: MIT
#include "codec/format_table.h"

#include "binary_g4/binary_g4_file.h"
#include "cals_tiled/oda_reader.h"
#include "codec/codec_type1.h"
#include "host/formats.h"

namespace Orbimatix::Kernel::Codecs {

const CodecFormat* FindCodecFormat(std::int32_t id) {
  // Inside the function, as Codec's friend: the save routines are its own.
  static constexpr CodecFormat kFormats[] = {
      {formats::kCalsType1, "CALS Raster",
       [](LOADDISPATCH& pDispatch, ProbedFile& found, Stream* stream) {
         return LoadCalsType1(pDispatch, found.loadInfo, stream);
       },
       &Codec::SaveCalsType1},
      {formats::kBinaryG4, "CCITT G4",
       [](LOADDISPATCH& pDispatch, ProbedFile& found, Stream* stream) {
         return LoadBinaryG4(pDispatch, found.binaryHeader, stream);
       },
       &Codec::SaveBinaryG4},
      {formats::kCalsType2, "CCITT G4,Tiled",
       [](LOADDISPATCH& pDispatch, ProbedFile& found, Stream* stream) {
         return LoadTiledCals(pDispatch, found.loadInfo, stream, found.rasterType);
       },
       &Codec::SaveTiledCals},
  };
  for (const CodecFormat& format : kFormats)
    if (format.id == id) return &format;
  return nullptr;
}

}  // namespace Orbimatix::Kernel::Codecs
