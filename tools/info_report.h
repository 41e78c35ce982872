// `cals info`: the codec's identify report of a file, as text or JSON.
// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cals/cals_header_records.h"
#include "host/records.h"
#include "tools/codec_module.h"

namespace cals_tool {

struct InfoResult {
  std::string file;
  bool ok = false;
  Orbimatix::Kernel::FILEINFO info;
  std::string error;
  std::optional<std::int32_t> status;
  std::string note;  // "note: header repaired (...)" when the codec read a repaired view
  // For files with a text header: the header's own rorient and rdensty
  // values as written, nothing when it has no such record.
  bool textHeader = false;
  std::optional<std::string> rorient, rdensty;
  // The codec reports the size the header states; a width or height below
  // 1 is no size, and the file counts as failed.
  bool SizeValid() const { return info.Width >= 1 && info.Height >= 1; }
  // Records 1 to 11 of the text header as found (blank ones left out).
  std::vector<Orbimatix::Kernel::Codecs::CalsHeaderRecord> records;
};

// fltInfo on a stream the tool opens (IdentifyThroughCodec); no pixel is
// decoded. The text header's own records are read beside it.
InfoResult Identify(const CodecModule& codec, const std::string& path);

// An invalid size is shown as stated and marked "(invalid)".
std::string InfoText(const InfoResult& result);
// A JSON array with one object per file; failed files carry "error" and
// "status", identified ones "sizeValid". Names and values as JsonString.
std::string InfoJson(const std::vector<InfoResult>& results);

}  // namespace cals_tool
