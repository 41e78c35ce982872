// A redirect table that saves given identification and notes records through the codec's unchanged fltSave.
// SPDX-License-Identifier: MIT
#pragma once

#include "cals/cals_header_records.h"
#include "host/redirects.h"

namespace Orbimatix::Kernel::Codecs {

// Returns a copy of `base` whose Write replaces header records as the codec
// writes them. The codec's header writer puts out each record in one Write
// of 128 bytes at offset (n - 1) x 128, records 1 to 6 and 11 holding NONE
// (UNCLASS for doccls). A Write of exactly 128 bytes that stands at the
// offset of a settable record given in `values` and whose text begins with
// that record's key and a colon is passed on as "key: value" instead; every
// other Write, and every other operation, goes to `base` unchanged. The
// position is taken from base.Seek(stream, 0, current) for 128-byte writes
// only. The returned table holds its own copy of `values` and of `base`'s
// functions, so it may outlive both; it is as thread-safe as `base`.
//
// Any host saves a CALS Type 1 or Type 2 file with records of its own by
// putting this table into SAVEDISPATCH.pRedirects; other formats are not
// affected (no Write of theirs matches).
KernelCodecsRedirects WithCalsRecords(const KernelCodecsRedirects& base, const CalsRecordValues& values);

}  // namespace Orbimatix::Kernel::Codecs
