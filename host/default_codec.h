// DefaultCodec, the base class of every codec the host loads.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "host/object.h"
#include "host/status.h"

namespace Orbimatix::Kernel::Codecs {

// The host calls the three entry points with its dispatch record as a plain
// object. The base answers every request with kNotSupported.
class ORB_HOST_API DefaultCodec : public Object {
 public:
  DefaultCodec();
  ~DefaultCodec() override;
  virtual std::int32_t fltInfo(Object* pDispatch);
  virtual std::int32_t fltLoad(Object* pDispatch);
  virtual std::int32_t fltSave(Object* pDispatch);
};

}  // namespace Orbimatix::Kernel::Codecs
