// Conversions running at once share the host's pixel budget: each is admitted with the most pixel memory it will hold.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace cals_tool {

// Waits, in order of arrival, until `bytes` of the host's pixel budget
// (pixel_memory::Limit) are free of other admitted conversions, and holds
// them until destroyed. A conversion that needs more than the whole budget
// is admitted once nothing else holds any, and so runs alone: it fails only
// where it would fail by itself. Allocations themselves still go through the
// budget; admission only keeps parallel conversions from taking each
// other's share.
class PixelAdmission {
 public:
  explicit PixelAdmission(std::uint64_t bytes);
  ~PixelAdmission();
  PixelAdmission(const PixelAdmission&) = delete;
  PixelAdmission& operator=(const PixelAdmission&) = delete;

 private:
  std::uint64_t held_;
};

}  // namespace cals_tool
