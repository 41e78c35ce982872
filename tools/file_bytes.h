// The gzip magic, and checked writing to a file descriptor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace cals_tool {

// True when the bytes start with the gzip magic.
bool IsGzip(std::span<const std::uint8_t> bytes);

// Writes all bytes or throws; retries short writes and EINTR.
void WriteAll(int fd, const void* data, std::size_t size, const std::string& path);

}  // namespace cals_tool
