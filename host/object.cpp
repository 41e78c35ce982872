// Key function of Object, so its type information lives in the kernel only.
// SPDX-License-Identifier: MIT
#include "host/object.h"

namespace Orbimatix::Kernel {
Object::~Object() = default;
}
