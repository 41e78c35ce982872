// Whether the mapping holding an address was advised to take huge pages, read from /proc/self/smaps.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace page_advice {

// The "VmFlags:" line of the mapping that holds `address` ("" when no
// mapping does): "hg" is among its flags once huge pages were asked for.
inline std::string MappingFlags(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  const auto wanted = reinterpret_cast<std::uintptr_t>(address);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t begin = 0, end = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> begin >> dash >> end && dash == '-') inside = begin <= wanted && wanted < end;
    if (inside && line.rfind("VmFlags:", 0) == 0) return line;
  }
  return {};
}

inline bool AskedHuge(const void* address) { return MappingFlags(address).find(" hg") != std::string::npos; }

}  // namespace page_advice
