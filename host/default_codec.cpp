// DefaultCodec: the base answers every request with kNotSupported.
// SPDX-License-Identifier: MIT
#include "host/default_codec.h"

namespace Orbimatix::Kernel::Codecs {

DefaultCodec::DefaultCodec() = default;
DefaultCodec::~DefaultCodec() = default;
std::int32_t DefaultCodec::fltInfo(Object*) { return status::kNotSupported; }
std::int32_t DefaultCodec::fltLoad(Object*) { return status::kNotSupported; }
std::int32_t DefaultCodec::fltSave(Object*) { return status::kNotSupported; }

}  // namespace Orbimatix::Kernel::Codecs
