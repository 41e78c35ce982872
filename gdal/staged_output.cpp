// StagedOutput: a unique /vsimem/ name per save, copied to the target in blocks with every write and close checked.
// SPDX-License-Identifier: MIT
#include "gdal/staged_output.h"

#include <cpl_conv.h>
#include <cpl_string.h>
#include <cpl_vsi.h>

#include <algorithm>
#include <atomic>

namespace cals_gdal {

namespace {
std::atomic<unsigned long long> g_saves{0};
}

StagedOutput::StagedOutput(const std::string& target)
    : target_(target),
      staging_(CPLSPrintf("/vsimem/CALSG4/staged-%llu/%s", g_saves.fetch_add(1), CPLGetFilename(target.c_str()))) {}

StagedOutput::~StagedOutput() { VSIUnlink(staging_.c_str()); }

std::string StagedOutput::Commit() {
  vsi_l_offset length = 0;
  const GByte* bytes = VSIGetMemFileBuffer(staging_.c_str(), &length, FALSE);
  if (bytes == nullptr) return "the saved file is missing from memory";
  VSILFILE* out = VSIFOpenL(target_.c_str(), "wb");
  if (out == nullptr) return "the file cannot be opened for writing";
  // Blocks of 1 MiB keep each call of a compressing or network writer small.
  constexpr vsi_l_offset kBlock = 1 << 20;
  bool complete = true;
  for (vsi_l_offset done = 0; complete && done < length; done += kBlock) {
    const size_t count = static_cast<size_t>(std::min(kBlock, length - done));
    complete = VSIFWriteL(bytes + done, 1, count, out) == count;
  }
  complete = VSIFCloseL(out) == 0 && complete;
  if (complete) return {};
  VSIUnlink(target_.c_str());
  return "writing the file failed (disk full?)";
}

}  // namespace cals_gdal
