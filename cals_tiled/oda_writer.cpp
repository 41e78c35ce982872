// Tiled CALS Type 2 writing is not built yet: both operations answer kNotSupported.
#include "cals_tiled/oda_writer.h"

namespace Orbimatix::Kernel::Codecs {

Status WriteOdaLayoutPrefix(Stream*, SAVEDISPATCH&, std::uint32_t*) { return status::kNotSupported; }

Status SaveTiledCals(SAVEDISPATCH&, Stream*) { return status::kNotSupported; }

}  // namespace Orbimatix::Kernel::Codecs
