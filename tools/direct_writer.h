// Large outputs written past the page cache (O_DIRECT) through an aligned buffer; the tail, and any refusal, buffered.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace cals_tool {

// Outputs from this size up go to the disk as they are written instead of
// into the page cache first. Under a hypervisor the page cache's memory for
// a 15 MB file often has to be handed back in by the host first (35 to 45
// ms against 3.5 ms when it is not); writing past it takes a steady 10 ms,
// and leaves no cached pages for the rename over this file to drop later.
inline constexpr std::uint64_t kDirectFrom = std::uint64_t{4} << 20;

// Appends to `fd` (a new file, at offset 0) through a 1 MiB buffer aligned
// for O_DIRECT, set on the descriptor (where `direct`, else the buffer only
// gathers the writes for the page cache) while whole buffers are written and
// cleared again by Finish() (or the destructor) before the last partial
// block goes through the page cache. Where the file system refuses O_DIRECT
// (tmpfs), or a direct write comes back short, the rest is written through
// the page cache: the bytes in the file are the same either way. The
// caller's fsync still makes it all durable.
class DirectWriter {
 public:
  DirectWriter(int fd, std::string path, bool direct);
  ~DirectWriter();
  DirectWriter(const DirectWriter&) = delete;
  DirectWriter& operator=(const DirectWriter&) = delete;

  void Append(const void* data, std::size_t size);
  void Finish();

 private:
  struct BufferFree {
    void operator()(std::uint8_t* p) const;
  };
  void WriteBuffer(std::size_t bytes);
  void StopDirect();

  int fd_;
  std::string path_;
  int flags_ = 0;
  bool direct_ = false;
  std::unique_ptr<std::uint8_t, BufferFree> buffer_;
  std::size_t held_ = 0;
};

}  // namespace cals_tool
