// A save staged in GDAL's memory files, then streamed to any sequential target; a failed save leaves nothing.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace cals_gdal {

// The codec's saves seek back to patch what they wrote (the tile
// directories), which /vsizip/ and network files refuse; the memory file
// takes them all. The target is created only by Commit, so an existing file
// there stays as it was until a complete new one replaces it.
class StagedOutput {
 public:
  explicit StagedOutput(const std::string& target);
  ~StagedOutput();  // removes the staging file, whatever happened
  StagedOutput(const StagedOutput&) = delete;
  StagedOutput& operator=(const StagedOutput&) = delete;

  // The /vsimem/ path the codec saves to.
  const std::string& StagingPath() const { return staging_; }
  // Writes the staged bytes to the target in one sequential pass; empty, or
  // why not (the target is then removed).
  std::string Commit();

 private:
  std::string target_;
  std::string staging_;
};

}  // namespace cals_gdal
