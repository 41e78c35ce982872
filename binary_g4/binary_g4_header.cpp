// The binary-header G4 raster is not built yet: no header is accepted, none is written.
#include "binary_g4/binary_g4_header.h"

namespace Orbimatix::Kernel::Codecs {

Status ValidateBinaryG4Header(BinaryG4Header&) { return status::kNotThisFormat; }

Status WriteBinaryG4Header(Stream*, SAVEDISPATCH&, BinaryG4Header&) { return status::kNotSupported; }

}  // namespace Orbimatix::Kernel::Codecs
