// The bridge to the fax coder module: locating it and forwarding the four K_ operations by name.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>

#include "host/codec_locator.h"
#include "host/module.h"
#include "host/records.h"

namespace Orbimatix::Kernel::Codecs {

// Finds the fax coder module anew and creates a new instance of its codec
// class: from BuildCodecAssemblyName("Fax", true, false), then ("Fax",
// false, false), both loaded from their file location, then ("Fax", false,
// true) bound by partial name. An error raised by an attempt, or no module,
// moves on to the next attempt; the first module obtained decides (its
// instance, or null when it has no codec class). Null when no attempt
// yields a module.
std::shared_ptr<Runtime::Instance> FaxCoderLocator();

// The request of a load and of a save, its fields named as the operations'
// parameters (host/fax_coder_contract.h); the fields after lpUserData,
// respectively uEngFlags, belong to the tiled or the raw operation only.
// The ...For builders fill what every codec call takes from the dispatch
// record: its file info, bitmap, progress hook and user data, the bitmap's
// depth for loads, and nBits, nFormat and uFlags for saves; no codec call
// asks for pSize, and uEngFlags is 0.
struct FaxLoad {
  LOADDISPATCH* pDispatch = nullptr;
  Stream* fd = nullptr;
  LOADINFO* pLoadInfo = nullptr;
  FILEINFO* pFileInfo = nullptr;
  BitmapHandle* pBitmap = nullptr;
  FILEREADCALLBACK* pFunction = nullptr;
  std::int32_t nBitsPerPixel = 1;
  Object* lpUserData = nullptr;
  FAXTILEINFO* pTileInfo = nullptr;
  ByteArray* pNegCompression = nullptr;
};

struct FaxSave {
  SAVEDISPATCH* pDispatch = nullptr;
  Stream* fd = nullptr;
  BitmapHandle* pBitmap = nullptr;
  std::int32_t nBitsPerPixel = 1;
  std::int32_t nFormat = 0;
  std::uint32_t uFlags = 0;
  FILESAVECALLBACK* pFunction = nullptr;
  Object* lpUserData = nullptr;
  std::uint32_t* pSize = nullptr;
  std::uint32_t uEngFlags = 0;
  FAXTILEINFO* pTileInfo = nullptr;
  ByteArray* pNegCompression = nullptr;
  std::uint32_t uDummyBytes = 0;
  CREATEICONCALLBACK* pfnIconCB = nullptr;
  Object* pIconData = nullptr;
};

FaxLoad FaxLoadFor(LOADDISPATCH& dispatch, Stream* fd, LOADINFO& loadInfo, FAXTILEINFO* tileInfo = nullptr,
                   ByteArray* negative = nullptr);
// `bitmap` is the one the coder codes, which may be a copy of the dispatch's.
FaxSave FaxSaveFor(SAVEDISPATCH& dispatch, Stream* fd, BitmapHandle& bitmap, FAXTILEINFO* tileInfo = nullptr,
                   ByteArray* negative = nullptr, std::uint32_t dummyBytes = 0);

// Each builds its argument list (references as they are, integers as values
// of their declared type, pSize replaced by a new uint32 holding 0), locates
// the coder and invokes the method of the same name, returning its result
// unchanged; -357 when no coder instance is found. The saves copy that uint32
// back into *pSize when pSize is given (0 without a coder). Exceptions raised
// by the invocation or inside the coder pass through.
std::int32_t BridgeLoadRawFax(const FaxLoad& request);
std::int32_t BridgeLoadTiledFax(const FaxLoad& request);
std::int32_t BridgeSaveRawFax(const FaxSave& request);
std::int32_t BridgeSaveTiledFax(const FaxSave& request);

}  // namespace Orbimatix::Kernel::Codecs
