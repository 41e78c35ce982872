// FaxCoderLocator: the host's three-attempt search for the "Fax" module, a new instance each call.
// SPDX-License-Identifier: MIT
#include "faxbridge/fax_bridge.h"
#include "host/codec_locator.h"

namespace Orbimatix::Kernel::Codecs {

std::shared_ptr<Runtime::Instance> FaxCoderLocator() { return LocateCodecModule("Fax").instance; }

}  // namespace Orbimatix::Kernel::Codecs
