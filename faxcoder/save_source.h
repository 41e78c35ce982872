// What every save asks of the bitmap it codes: 1-bit pixels for its stated size.
// SPDX-License-Identifier: MIT
#pragma once

#include "host/bitmap.h"

namespace Orbimatix::Kernel::FaxCoder {

// -303 when the bitmap holds no pixels for its Width, Height and
// BitsPerPixel (a description only, or fields changed since Allocate);
// -302 when they are not 1 bit per pixel; else 1.
Status CheckSaveSource(const BitmapHandle& bitmap);

}  // namespace Orbimatix::Kernel::FaxCoder
