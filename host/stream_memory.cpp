// MemoryStream: bytes in memory, with injectable short and failing reads and writes.
// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstring>

#include "host/stream.h"

namespace Orbimatix::Kernel {

// Keeps a growable byte vector behind a shared pointer, so streams built over the same vector see
// each other's bytes while each has its own position, limits and counters. Read and Write count a
// call before deciding its outcome, so calls that transfer nothing count towards the injected
// failures too.
MemoryStream::MemoryStream() : bytes_(std::make_shared<std::vector<std::uint8_t>>()) {}
MemoryStream::MemoryStream(std::vector<std::uint8_t> bytes)
    : bytes_(std::make_shared<std::vector<std::uint8_t>>(std::move(bytes))) {}
MemoryStream::MemoryStream(std::shared_ptr<std::vector<std::uint8_t>> shared) : bytes_(std::move(shared)) {}
MemoryStream::~MemoryStream() = default;

std::uint32_t MemoryStream::Read(void* buffer, std::int32_t count) {
  ++reads_;
  if (count <= 0) return 0;
  // With 3 set, calls 1 and 2 work and later ones return 0, just as at the end of the data.
  if (failReadFrom_ != 0 && reads_ >= failReadFrom_) return 0;
  const std::int64_t size = static_cast<std::int64_t>(bytes_->size());
  if (position_ >= size) return 0;
  std::uint64_t n =
      std::min<std::uint64_t>(static_cast<std::uint64_t>(count), static_cast<std::uint64_t>(size - position_));
  if (maxRead_ != 0) n = std::min<std::uint64_t>(n, maxRead_);
  std::memcpy(buffer, bytes_->data() + position_, n);
  position_ += static_cast<std::int64_t>(n);
  bytesRead_ += n;
  return static_cast<std::uint32_t>(n);
}

std::uint32_t MemoryStream::Write(const void* buffer, std::int32_t count) {
  ++writes_;
  if (count <= 0) return 0;
  if (failWriteFrom_ != 0 && writes_ >= failWriteFrom_) {
    failed_ = true;
    return 0;
  }
  std::uint64_t n = static_cast<std::uint64_t>(count);
  // With a cap of 10, a write of 25 stores and returns 10, and marks the stream failed. A capped
  // read sets no such mark.
  if (maxWrite_ != 0 && n > maxWrite_) {
    n = maxWrite_;
    failed_ = true;
  }
  const std::uint64_t end = static_cast<std::uint64_t>(position_) + n;
  // resize fills any gap with zeros: 10 bytes, position 15 and a write of 5 give 20 bytes, with 10
  // to 14 zero.
  if (end > bytes_->size()) bytes_->resize(end);
  std::memcpy(bytes_->data() + position_, buffer, n);
  position_ = static_cast<std::int64_t>(end);
  return static_cast<std::uint32_t>(n);
}

std::int64_t MemoryStream::Seek(std::int64_t offset, std::int32_t origin) {
  const std::int64_t target =
      SeekTarget(origin, offset, position_, [&] { return static_cast<std::int64_t>(bytes_->size()); });
  if (target < 0) return -1;
  position_ = target;
  return position_;
}

}  // namespace Orbimatix::Kernel
