// The three formats as the GDAL driver names them: creation option value, host format id, file extension.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "host/formats.h"

namespace cals_gdal {

// The driver's short name: GDAL's own "CALS" driver reads Type 1 only.
inline constexpr char kDriverName[] = "CALSG4";

struct DriverFormat {
  std::string_view option;     // FORMAT= creation option and the CALS_FORMAT metadata item
  std::int32_t hostFormat;     // the codec's format id
  std::string_view extension;  // chosen for this format when no FORMAT is given
};

inline constexpr DriverFormat kDriverFormats[] = {
    {"TYPE1", Orbimatix::Kernel::formats::kCalsType1, "cal"},
    {"TYPE2", Orbimatix::Kernel::formats::kCalsType2, "ct2"},
    {"G4TILED", Orbimatix::Kernel::formats::kBinaryG4, "g4t"},
};

constexpr std::optional<DriverFormat> FormatByOption(std::string_view option) {
  for (const DriverFormat& f : kDriverFormats)
    if (f.option == option) return f;
  return std::nullopt;
}

constexpr std::optional<DriverFormat> FormatByHostId(std::int32_t hostFormat) {
  for (const DriverFormat& f : kDriverFormats)
    if (f.hostFormat == hostFormat) return f;
  return std::nullopt;
}

}  // namespace cals_gdal
