// Message texts of the status codes.
// SPDX-License-Identifier: MIT
#include "host/status.h"

namespace Orbimatix::Kernel {

// Turns a status code into a fixed English text. Success is settled first by range, then the known
// failures by a switch, and whatever is left gets a generic text. Each path returns a string
// literal, so the pointer stays valid for the life of the program and must not be freed.
const char* StatusMessage(Status code) {
  using namespace status;
  // A range test rather than a case for 1, because larger values are successes too: 7 gives the
  // same text as 1. 0 is no success; it matches no case below and ends as unknown error.
  if (code >= 1) return "success";
  switch (code) {
    case kNoMemory: return "out of memory for a working table or buffer";
    case kWriteFailed: return "write failed: fewer bytes stored than asked";
    case kReadFailed: return "read failed or file truncated";
    case kNoFileName: return "no file name given";
    case kNotThisFormat: return "not a recognised file of this format";
    case kOpenForLoadFailed: return "cannot open the file to load";
    case kBadParameter: return "bad parameter: writer mode, raster type or orientation out of range";
    case kOpenForSaveFailed: return "cannot open the file to save";
    case kUnsupportedSaveFormat: return "cannot save in that format";
    case kUnsupportedBits: return "only 1 bit per pixel can be saved";
    case kFaxCoderMissing: return "fax coder module not found";
    case kImageTooLargeForFormat: return "image size cannot be stored in this format";
    case kTileTooLarge: return "a coded tile is too long for this format";
    case kWrongDispatch: return "no dispatch record, or a record of the wrong kind";
    case kNotSupported: return "operation not supported by this build";
    case kPixelMemoryLimit: return "image exceeds the host's pixel-memory limit";
    case kBadBitmapGeometry: return "bitmap width, height or depth out of range";
    case kNoPixels: return "bitmap holds no pixels for its size";
    case kG4Truncated: return "G4 data ends before the last line";
    case kG4InvalidCode: return "invalid G4 code word";
    case kG4RunPastLineEnd: return "G4 run passes the end of the line";
    case kG4NoProgress: return "G4 changing element does not advance";
    case kG4EarlyEnd: return "G4 end of block before the last line";
    case kFaxTileOutsideData: return "tile data lies beyond the end of the file";
    case kFaxBadTileInfo: return "tile directory does not fit the image";
    // Also reached by a negative code without a case, such as -2, so a new status needs its own
    // case above.
    default: return "unknown error";
  }
}

}  // namespace Orbimatix::Kernel
