// Coded bytes in and out through the host's redirect table: read from an offset up to a limit, write in large pieces.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/records.h"
#include "host/status.h"

namespace Orbimatix::Kernel::FaxCoder {

// Seeks to `offset` from the start and reads until a read comes back short
// or `limit` bytes are in, so `out` holds the bytes from there to the end of
// the stream or to the limit (none when the offset lies beyond the end): what
// follows the coded data, however large, is never read. -7 when the seek does
// not land on the offset.
Status ReadCoded(KernelCodecsRedirects& io, Stream* fd, std::uint64_t offset, std::uint64_t limit,
                 std::vector<std::uint8_t>& out);

// Writes `size` bytes in as few calls as the redirect table's int32 count
// allows. -5 on the first short write.
Status WriteAll(KernelCodecsRedirects& io, Stream* fd, const std::uint8_t* data, std::size_t size);

}  // namespace Orbimatix::Kernel::FaxCoder
