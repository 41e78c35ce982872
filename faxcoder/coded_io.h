// Coded bytes in and out through the host's redirect table: read from an offset to the end, write in large pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/records.h"
#include "host/status.h"

namespace Orbimatix::Kernel::FaxCoder {

// Seeks to `offset` from the start and reads until a read comes back short,
// so `out` holds every byte from there to the end of the stream (none when
// the offset lies beyond it). -7 when the seek does not land on the offset.
Status ReadToEnd(KernelCodecsRedirects& io, Stream* fd, std::uint64_t offset, std::vector<std::uint8_t>& out);

// Writes `size` bytes in as few calls as the redirect table's int32 count
// allows. -5 on the first short write.
Status WriteAll(KernelCodecsRedirects& io, Stream* fd, const std::uint8_t* data, std::size_t size);

}  // namespace Orbimatix::Kernel::FaxCoder
