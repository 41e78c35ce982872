// Status codes returned by the codec, the host and the fax coder, and their message texts.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "host/abi.h"

namespace Orbimatix::Kernel {

// 1 is success, every failure a negative code. Values above 1 (returned by a
// fax coder) also mean success.
using Status = std::int32_t;

namespace status {
inline constexpr Status kSuccess = 1;

// Codes the host kernel knows from every codec.
inline constexpr Status kNoMemory = -1;               // working table or buffer not allocated
inline constexpr Status kWriteFailed = -5;            // a write stored fewer bytes than asked
inline constexpr Status kReadFailed = -7;             // a read returned fewer bytes than asked, or truncated input
inline constexpr Status kNoFileName = -8;             // load without a file name
inline constexpr Status kNotThisFormat = -9;          // header, profile or directory not in an accepted form
inline constexpr Status kOpenForLoadFailed = -10;     // the file to load cannot be opened
inline constexpr Status kBadParameter = -13;          // writer mode, raster type or ViewPerspective out of range
inline constexpr Status kOpenForSaveFailed = -14;     // the file to save cannot be opened
inline constexpr Status kUnsupportedSaveFormat = -16; // save in a format other than 50, 129, 130
inline constexpr Status kUnsupportedBits = -27;       // save with bits per pixel other than 1
inline constexpr Status kFaxCoderMissing = -357;      // the fax coder module cannot be found

// The codec's own.
inline constexpr Status kImageTooLargeForFormat = -17; // the bitmap's size cannot be stated in this format
inline constexpr Status kTileTooLarge = -18;           // a coded tile is longer than the format can record
inline constexpr Status kWrongDispatch = -20;          // entry point given no record or a record of another kind
inline constexpr Status kNotSupported = -28;           // the operation is not available in this build

// The host's own.
inline constexpr Status kPixelMemoryLimit = -301;  // bitmap refused: over the host's pixel-memory limit
inline constexpr Status kBadBitmapGeometry = -302; // bitmap width, height or depth out of range
inline constexpr Status kNoPixels = -303;          // the bitmap holds no pixels for its stated size

// The fax coder's own.
inline constexpr Status kG4Truncated = -401;        // coded data ends before the last line
inline constexpr Status kG4InvalidCode = -402;      // a bit pattern that is no T.6 code word
inline constexpr Status kG4RunPastLineEnd = -403;   // a run or changing element beyond the end of the line
inline constexpr Status kG4NoProgress = -404;       // a changing element that does not advance along the line
inline constexpr Status kG4EarlyEnd = -405;         // end of facsimile block before the last line
inline constexpr Status kFaxTileOutsideData = -406; // a tile's offset and size lie beyond the coded data
inline constexpr Status kFaxBadTileInfo = -407;     // tile directory that does not fit the image
}  // namespace status

// A short message for each status, for tools and logs. Never null; unknown
// codes give a generic text.
ORB_HOST_API const char* StatusMessage(Status code);

// True for 1 and above.
constexpr bool Succeeded(Status code) { return code >= 1; }

}  // namespace Orbimatix::Kernel
