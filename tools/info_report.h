// `cals info`: the codec's identify report of a file, as text or JSON.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/records.h"
#include "tools/codec_module.h"

namespace cals_tool {

struct InfoResult {
  std::string file;
  bool ok = false;
  Orbimatix::Kernel::FILEINFO info;
  std::string error;
  std::optional<std::int32_t> status;
};

// fltInfo on a stream the tool opens; no pixel is decoded.
InfoResult Identify(const CodecModule& codec, const std::string& path);

std::string InfoText(const InfoResult& result);
// A JSON array with one object per file; failed files carry "error" and "status".
std::string InfoJson(const std::vector<InfoResult>& results);

}  // namespace cals_tool
