// The redirect table a GDAL host gives the codec: every open goes to GDAL's virtual file layer, every close is checked.
// SPDX-License-Identifier: MIT
#pragma once

#include "host/watched_close.h"

namespace cals_gdal {

// Open maps the platform's mode and access numbers onto VSIFOpenL modes
// (open for reading "rb", read and write "r+b", create or replace "w+b");
// share is advisory and ignored, as on POSIX. Close releases the stream
// and notes when any write, the flush or the close itself failed, so that a
// save the codec reports as done is trusted only when Failure() is empty.
class VsiRedirects : public Orbimatix::Kernel::Codecs::WatchedCloseRedirects {
 public:
  VsiRedirects();
};

}  // namespace cals_gdal
