// The fax coder module's codec class: the four K_ operations the CALS codec's bridge invokes.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "host/fax_coder_contract.h"
#include "host/records.h"

namespace Orbimatix::Kernel::FaxCoder {

using Codecs::K_LoadRawFaxSignature;
using Codecs::K_LoadTiledFaxSignature;
using Codecs::K_SaveRawFaxSignature;
using Codecs::K_SaveTiledFaxSignature;

// Holds no data; every operation is static and keeps nothing between calls.
// The argument lists are the bridge's. All file access goes through
// pDispatch->pRedirects on `fd`.
//
// What the coder makes of the arguments that carry no image data:
// - pFileInfo: not read or written (the codec fills it at identify).
// - nBitsPerPixel: not used; loads always make 1-bit bitmaps, saves take
//   the bitmap's own depth, which must be 1.
// - nFormat: not used (the coding does not depend on the format).
// - uFlags: K_SaveRawFax writes the host's own coding of the bitmap instead
//   of coding it where kSaveFlagStoredG4 is set and lpUserData is a
//   StoredG4Coding of the bitmap's size (host/stored_g4_coding.h), and
//   codes on the calling thread alone where kSaveFlagCallingThread is set
//   (host/calling_thread_flag.h; else a large page is coded in bands on
//   up to four cores); both saves end the pooled workers once they are done
//   where kSaveFlagLastFaxWork is set (host/last_fax_work_flag.h); no
//   other bit, and no other operation, uses it.
// - pFunction with lpUserData: called on the calling thread as
//   (lpUserData, linesDone, linesTotal); by rows of tiles for the tiled
//   operations, by bands of lines for the raw ones (once, with all lines,
//   for a save that writes a host's stored coding). K_LoadRawFax also
//   tells a G4CodingExtent given as lpUserData where the coding of a load
//   whose lines all decoded ended (host/g4_coding_extent.h).
// - pSize: when given, gets the bytes written (coded data, plus the
//   reserved bytes of a tiled save).
// - uEngFlags, pfnIconCB, pIconData: not used; no icon is made.
//
// Without the records an operation needs (dispatch, redirect table, stream,
// LOADINFO, bitmap) it returns -20, and -407 without a FAXTILEINFO.
class FaxCoderClass : public Object {
 public:
  ~FaxCoderClass() override;

  static K_LoadRawFaxSignature K_LoadRawFax;
  static K_LoadTiledFaxSignature K_LoadTiledFax;
  static K_SaveRawFaxSignature K_SaveRawFax;
  static K_SaveTiledFaxSignature K_SaveTiledFax;
};

}  // namespace Orbimatix::Kernel::FaxCoder
