// Pel spacing codes of the ODA stream: written from the horizontal resolution, decoded back to one.
// SPDX-License-Identifier: MIT
#include "cals/cals_header_writer.h"
#include "cals_tiled/oda_layout.h"

namespace Orbimatix::Kernel::Codecs {

// The code counts 1/1200-inch units per pel, so it is 1200 over the step
// the CALS density record states: both places give the same resolution.
std::uint8_t PelSpacingCode(std::int32_t xResolution) {
  return static_cast<std::uint8_t>(1200 / CalsDensityStep(xResolution));
}

std::int32_t ResolutionOfPelSpacing(std::uint8_t code) {
  switch (code) {
    case 1: return 1200;
    case 2: return 600;
    case 3: return 400;
    case 4: return 300;
    case 5: return 240;
    default: return 200;
  }
}

}  // namespace Orbimatix::Kernel::Codecs
