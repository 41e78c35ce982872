// Dispatch records filled for one identify, load or save request, as every host and test hands them to a codec.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "host/records.h"

namespace Orbimatix::Kernel::Codecs {

// Identify: the host's stream stays the caller's.
inline INFODISPATCH InfoRequest(Stream& stream, KernelCodecsRedirects& io, FILEINFO& info) {
  INFODISPATCH d;
  d.fd = &stream;
  d.pRedirects = &io;
  d.pInfo = &info;
  return d;
}

// Load of a named file into `bitmap`; pFileInfo and user data optional.
inline LOADDISPATCH LoadRequest(const char* name, KernelCodecsRedirects& io, BitmapHandle& bitmap,
                                FILEINFO* info = nullptr, Object* userData = nullptr) {
  LOADDISPATCH d;
  d.pszFile = name;
  d.pRedirects = &io;
  d.pBitmap = &bitmap;
  d.pFileInfo = info;
  d.pUserData = userData;
  return d;
}

// Save of `bitmap` at one bit per pixel as a named file in `format`.
inline SAVEDISPATCH SaveRequest(const char* name, KernelCodecsRedirects& io, BitmapHandle& bitmap, std::int32_t format,
                                Object* userData = nullptr) {
  SAVEDISPATCH d;
  d.pszFile = name;
  d.pRedirects = &io;
  d.pBitmap = &bitmap;
  d.nBits = 1;
  d.nFormat = format;
  d.pUserData = userData;
  return d;
}

}  // namespace Orbimatix::Kernel::Codecs
