// The stored-coding record's key function, so that every module shares its type information.
// SPDX-License-Identifier: MIT
#include "host/stored_g4_coding.h"

namespace Orbimatix::Kernel::Codecs {

StoredG4Coding::~StoredG4Coding() = default;

}  // namespace Orbimatix::Kernel::Codecs
