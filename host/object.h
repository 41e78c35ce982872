// The root of the host's reference types: what an entry point receives as a "plain object".
// SPDX-License-Identifier: MIT
#pragma once

#include "host/abi.h"

namespace Orbimatix::Kernel {

// Every host type that crosses a module boundary as an untyped reference
// derives from Object, so that a callee can test what it was given with
// dynamic_cast. The key function (the destructor) lives in the kernel, so
// the type information is one and the same in every module.
class ORB_HOST_API Object {
 public:
  Object() = default;
  Object(const Object&) = default;
  Object& operator=(const Object&) = default;
  virtual ~Object();
};

}  // namespace Orbimatix::Kernel
