// Identify through the codec as the tool does it: short foreign files named as such, refused headers retried repaired.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "host/records.h"
#include "tools/codec_module.h"

namespace cals_tool {

struct CodecIdentified {
  std::int32_t status = 0;  // the codec's fltInfo result
  Orbimatix::Kernel::FILEINFO info;
  // The table to load the file through: the file table, or the repaired
  // view over it when the header needed one.
  Orbimatix::Kernel::KernelCodecsRedirects redirects;
  std::string note;  // "note: header repaired (...)" when it did
};

// fltInfo on `path`. When the codec refuses a file (-7 or -9) whose first
// records hold carriage returns or keys in capitals, or accepts it with a
// width, height or resolution it could not read, it is asked again through
// the repaired view (HeaderRepair); that counts only when the codec then
// accepts the file, and with fewer such fields. Throws ToolError "not a CALS or G4 raster
// file" for a file shorter than the 41-byte G4 raster header, the smallest
// the codec reads, and SystemError when the file cannot be opened.
CodecIdentified IdentifyThroughCodec(const CodecModule& codec, const std::string& path);

}  // namespace cals_tool
