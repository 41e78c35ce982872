// Builds CALS text headers record by record for reader tests.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cals_test {

// Sixteen 128-byte records, each text padded with spaces. Texts longer than
// 128 bytes are cut.
inline std::vector<std::uint8_t> CalsHeader(const std::vector<std::string>& records) {
  std::vector<std::uint8_t> out(2048, ' ');
  for (std::size_t r = 0; r < records.size() && r < 16; ++r)
    for (std::size_t i = 0; i < records[r].size() && i < 128; ++i)
      out[r * 128 + i] = static_cast<std::uint8_t>(records[r][i]);
  return out;
}

// The canonical eleven records for a Type 1 file.
inline std::vector<std::string> CanonicalRecords(const std::string& rtype = "rtype: 1",
                                                 const std::string& rorient = "rorient: 000,270",
                                                 const std::string& rpelcnt = "rpelcnt: 001728,002200",
                                                 const std::string& rdensty = "rdensty: 0200") {
  return {"srcdocid: NONE", "dstdocid: NONE", "txtfilid: NONE", "figid: NONE", "srcgph: NONE", "doccls: UNCLASS",
          rtype,            rorient,          rpelcnt,          rdensty,       "notes: NONE"};
}

}  // namespace cals_test
