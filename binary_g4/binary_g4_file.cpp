// The binary-header G4 raster is not built yet: load and save answer kNotSupported.
#include "binary_g4/binary_g4_file.h"

namespace Orbimatix::Kernel::Codecs {

Status LoadBinaryG4(LOADDISPATCH&, const BinaryG4Header&, Stream*) { return status::kNotSupported; }

Status SaveBinaryG4(SAVEDISPATCH&, Stream*) { return status::kNotSupported; }

}  // namespace Orbimatix::Kernel::Codecs
