// The host's dispatch and information records, and the callback types they carry.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/bitmap.h"
#include "host/object.h"
#include "host/redirects.h"
#include "host/stream.h"

namespace Orbimatix::Kernel {

using Codecs::KernelCodecsRedirects;

// The host's progress hooks. A fax coder calls them by bands of lines with
// the dispatch record's user data; the codec never calls them itself.
using FILEREADCALLBACK = std::function<void(Object* pUserData, std::int32_t nLinesDone, std::int32_t nLinesTotal)>;
using FILESAVECALLBACK = std::function<void(Object* pUserData, std::int32_t nLinesDone, std::int32_t nLinesTotal)>;
using CREATEICONCALLBACK = std::function<void(Object* pIconData)>;

// The byte array passed by reference to the fax coder (one negative
// compression mark per tile).
using ByteArray = std::vector<std::uint8_t>;

// What identify reports about a file. Written only by the codec's identify.
struct ORB_HOST_API FILEINFO {
  std::int32_t Format = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t BitsPerPixel = 0;
  std::int32_t XResolution = 0;
  std::int32_t YResolution = 0;
  std::int32_t ViewPerspective = 0;
  std::int32_t Order = 0;
  std::int32_t SizeMem = 0;
  std::string Compression;
};

// What a format reader found, and what the fax coder decodes from.
struct ORB_HOST_API LOADINFO {
  std::int32_t Format = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t XResolution = 0;
  std::int32_t YResolution = 0;
  std::int32_t BitsPerPixel = 0;
  std::uint32_t Offset = 0;
  std::uint32_t Flags = 0;
};

// The tile directory handed to the fax coder. The arrays belong to whoever
// built the record and hold exactly uTiles entries.
struct ORB_HOST_API FAXTILEINFO {
  std::uint32_t uTiles = 0;
  std::uint32_t uWidth = 0;
  std::uint32_t uHeight = 0;
  std::uint32_t* pOffsets = nullptr;
  std::uint32_t* pSizes = nullptr;
};

class ORB_HOST_API INFODISPATCH : public Object {
 public:
  ~INFODISPATCH() override;
  Stream* fd = nullptr;  // open stream owned by the host
  KernelCodecsRedirects* pRedirects = nullptr;
  FILEINFO* pInfo = nullptr;
};

class ORB_HOST_API LOADDISPATCH : public Object {
 public:
  ~LOADDISPATCH() override;
  const char* pszFile = nullptr;
  KernelCodecsRedirects* pRedirects = nullptr;
  BitmapHandle* pBitmap = nullptr;
  FILEINFO* pFileInfo = nullptr;
  FILEREADCALLBACK* pfnCallback = nullptr;
  Object* pUserData = nullptr;
};

class ORB_HOST_API SAVEDISPATCH : public Object {
 public:
  ~SAVEDISPATCH() override;
  const char* pszFile = nullptr;
  KernelCodecsRedirects* pRedirects = nullptr;
  BitmapHandle* pBitmap = nullptr;
  std::int32_t nBits = 0;
  std::int32_t nFormat = 0;
  std::uint32_t uFlags = 0;
  FILESAVECALLBACK* pfnCallback = nullptr;
  Object* pUserData = nullptr;
};

// Built by a codec around a redirect table, for readers that take a record.
class ORB_HOST_API DUMMYDISPATCH : public Object {
 public:
  ~DUMMYDISPATCH() override;
  KernelCodecsRedirects* pRedirects = nullptr;
};

}  // namespace Orbimatix::Kernel
