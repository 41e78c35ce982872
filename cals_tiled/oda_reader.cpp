// Tiled CALS Type 2 reading is not built yet: both operations answer kNotSupported.
#include "cals_tiled/oda_reader.h"

namespace Orbimatix::Kernel::Codecs {

Status ReadOdaLayout(DUMMYDISPATCH&, Stream*, LOADINFO&, std::int32_t*, const std::uint8_t*) {
  return status::kNotSupported;
}

Status LoadTiledCals(LOADDISPATCH&, LOADINFO&, Stream*, std::int32_t) { return status::kNotSupported; }

}  // namespace Orbimatix::Kernel::Codecs
