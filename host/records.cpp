// Key functions of the dispatch records and of the module service errors.
// SPDX-License-Identifier: MIT
#include "host/records.h"

#include "host/invoke_args.h"

namespace Orbimatix::Kernel {
INFODISPATCH::~INFODISPATCH() = default;
LOADDISPATCH::~LOADDISPATCH() = default;
SAVEDISPATCH::~SAVEDISPATCH() = default;
DUMMYDISPATCH::~DUMMYDISPATCH() = default;
}  // namespace Orbimatix::Kernel

namespace Orbimatix::Kernel::Runtime {
ModuleLoadError::~ModuleLoadError() = default;
MissingMethodError::~MissingMethodError() = default;
ArgumentError::~ArgumentError() = default;
}  // namespace Orbimatix::Kernel::Runtime
