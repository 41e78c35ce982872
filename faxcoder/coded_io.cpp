// ReadCoded and WriteAll over the redirect table.
// SPDX-License-Identifier: MIT
#include "faxcoder/coded_io.h"

#include <algorithm>

namespace Orbimatix::Kernel::FaxCoder {

namespace {
// Where the stream tells its end, the first read asks for all that is left
// (up to the limit) and one byte more, so a whole file comes in one call
// into a buffer of its size. Otherwise reads start at 64 KiB and double up
// to 16 MiB: a short file costs one small read, a large one few calls. (The
// buffer is value-initialised as it grows, so a large first chunk would
// cost a short file page faults.)
constexpr std::size_t kFirstReadChunk = std::size_t{64} << 10;
constexpr std::size_t kMaxReadChunk = std::size_t{16} << 20;
// The largest count one redirect call takes is int32; stay well below it.
constexpr std::size_t kWriteChunk = std::size_t{1} << 30;
}  // namespace

Status ReadCoded(KernelCodecsRedirects& io, Stream* fd, std::uint64_t offset, std::uint64_t limit,
                 std::vector<std::uint8_t>& out) {
  out.clear();
  const std::int64_t end = io.Seek(fd, 0, kSeekEnd);
  if (io.Seek(fd, static_cast<std::int64_t>(offset), kSeekBegin) != static_cast<std::int64_t>(offset))
    return status::kReadFailed;
  std::size_t first = kFirstReadChunk;
  if (end >= 0 && static_cast<std::uint64_t>(end) >= offset)
    first =
        static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(end) - offset + 1, kWriteChunk));
  for (std::size_t chunk = first;; chunk = std::min(std::max(chunk, kFirstReadChunk) * 2, kMaxReadChunk)) {
    const std::size_t have = out.size();
    if (have >= limit) return status::kSuccess;
    chunk = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, limit - have));
    out.resize(have + chunk);
    const std::uint32_t got = io.Read(fd, out.data() + have, static_cast<std::int32_t>(chunk));
    const std::size_t kept = std::min<std::size_t>(got, chunk);
    out.resize(have + kept);
    if (kept < chunk) return status::kSuccess;
  }
}

Status WriteAll(KernelCodecsRedirects& io, Stream* fd, const std::uint8_t* data, std::size_t size) {
  while (size != 0) {
    const std::size_t piece = std::min(size, kWriteChunk);
    if (io.Write(fd, data, static_cast<std::int32_t>(piece)) != piece) return status::kWriteFailed;
    data += piece;
    size -= piece;
  }
  return status::kSuccess;
}

}  // namespace Orbimatix::Kernel::FaxCoder
