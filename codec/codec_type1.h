// CALS Type 1 load: the one untiled G4 image after the 2048-byte header, decoded by the fax coder.
// SPDX-License-Identifier: MIT
#pragma once

#include "host/records.h"
#include "host/status.h"

namespace Orbimatix::Kernel::Codecs {

// `info` is what ReadCalsHeader filled; the coder reads from offset 2048
// itself. Any coder result of 1 or more is success (1).
Status LoadCalsType1(LOADDISPATCH& pDispatch, LOADINFO& info, Stream* stream);

}  // namespace Orbimatix::Kernel::Codecs
