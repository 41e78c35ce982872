// The bridge to the fax coder module: locating it and forwarding the four K_ operations by name.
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

// Each builds its argument list (references as they are, integers as values
// of their declared type, pSize replaced by a one-element array holding 0),
// locates the coder and invokes the method of the same name, returning its
// result unchanged; -357 when no coder instance is found. The saves copy the
// array's element back into *pSize when pSize is given (0 without a coder).
// Exceptions raised by the invocation or inside the coder pass through.
std::int32_t BridgeLoadRawFax(LOADDISPATCH* pDispatch, Stream* fd, LOADINFO* pLoadInfo, FILEINFO* pFileInfo,
                              BitmapHandle* pBitmap, FILEREADCALLBACK* pFunction, std::int32_t nBitsPerPixel,
                              Object* lpUserData);
std::int32_t BridgeLoadTiledFax(LOADDISPATCH* pDispatch, Stream* fd, LOADINFO* pLoadInfo, FAXTILEINFO* pTileInfo,
                                FILEINFO* pFileInfo, BitmapHandle* pBitmap, FILEREADCALLBACK* pFunction,
                                std::int32_t nBitsPerPixel, Object* lpUserData, ByteArray* pNegCompression);
std::int32_t BridgeSaveRawFax(SAVEDISPATCH* pDispatch, Stream* fd, BitmapHandle* pBitmap, std::int32_t nBitsPerPixel,
                              std::int32_t nFormat, std::uint32_t uFlags, FILESAVECALLBACK* pFunction,
                              Object* lpUserData, std::uint32_t* pSize, std::uint32_t uEngFlags,
                              CREATEICONCALLBACK* pfnIconCB, Object* pIconData);
std::int32_t BridgeSaveTiledFax(SAVEDISPATCH* pDispatch, Stream* fd, BitmapHandle* pBitmap, FAXTILEINFO* pTileInfo,
                                ByteArray* pNegCompression, std::uint32_t uDummyBytes, std::int32_t nBitsPerPixel,
                                std::int32_t nFormat, std::uint32_t uFlags, FILESAVECALLBACK* pFunction,
                                Object* lpUserData, std::uint32_t* pSize, std::uint32_t uEngFlags);

}  // namespace Orbimatix::Kernel::Codecs
