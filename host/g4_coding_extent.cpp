// The coding-extent record's key function, so that every module shares its type information.
// SPDX-License-Identifier: MIT
#include "host/g4_coding_extent.h"

namespace Orbimatix::Kernel::Codecs {

G4CodingExtent::~G4CodingExtent() = default;

}  // namespace Orbimatix::Kernel::Codecs
