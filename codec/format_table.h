// The three formats the codec reads and writes, one row each: host format id, compression text, load and save.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "codec/codec.h"
#include "codec/format_probe.h"

namespace Orbimatix::Kernel::Codecs {

struct CodecFormat {
  std::int32_t id;          // host format id
  const char* compression;  // FILEINFO.Compression that identify reports
  // Loads what the probe found on the stream, which stands where the probe
  // left it.
  Status (*load)(LOADDISPATCH& pDispatch, ProbedFile& found, Stream* stream);
  CALSSAVEPROC::Routine save;
};

// The row of a host format id, or null for an id the codec does not write.
const CodecFormat* FindCodecFormat(std::int32_t id);

}  // namespace Orbimatix::Kernel::Codecs
