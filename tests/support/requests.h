// Dispatch records as tests, benchmarks and fuzz targets fill them for one identify, load or save request.
#pragma once

#include <cstdint>

#include "host/records.h"

namespace cals_test {

// Identify: the host's stream stays the caller's.
inline Orbimatix::Kernel::INFODISPATCH InfoRequest(Orbimatix::Kernel::Stream& stream,
                                                   Orbimatix::Kernel::Codecs::KernelCodecsRedirects& io,
                                                   Orbimatix::Kernel::FILEINFO& info) {
  Orbimatix::Kernel::INFODISPATCH d;
  d.fd = &stream;
  d.pRedirects = &io;
  d.pInfo = &info;
  return d;
}

// Load of a named file into `bitmap`; pFileInfo and user data optional.
inline Orbimatix::Kernel::LOADDISPATCH LoadRequest(const char* name,
                                                   Orbimatix::Kernel::Codecs::KernelCodecsRedirects& io,
                                                   Orbimatix::Kernel::BitmapHandle& bitmap,
                                                   Orbimatix::Kernel::FILEINFO* info = nullptr,
                                                   Orbimatix::Kernel::Object* userData = nullptr) {
  Orbimatix::Kernel::LOADDISPATCH d;
  d.pszFile = name;
  d.pRedirects = &io;
  d.pBitmap = &bitmap;
  d.pFileInfo = info;
  d.pUserData = userData;
  return d;
}

// Save of `bitmap` at one bit per pixel as a named file in `format`.
inline Orbimatix::Kernel::SAVEDISPATCH SaveRequest(const char* name,
                                                   Orbimatix::Kernel::Codecs::KernelCodecsRedirects& io,
                                                   Orbimatix::Kernel::BitmapHandle& bitmap, std::int32_t format,
                                                   Orbimatix::Kernel::Object* userData = nullptr) {
  Orbimatix::Kernel::SAVEDISPATCH d;
  d.pszFile = name;
  d.pRedirects = &io;
  d.pBitmap = &bitmap;
  d.nBits = 1;
  d.nFormat = format;
  d.pUserData = userData;
  return d;
}

}  // namespace cals_test
