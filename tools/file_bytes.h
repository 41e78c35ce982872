// Reading files or parts of them, the gzip magic, and checked writing to a file descriptor.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace cals_tool {

// Throws "is a folder" for a folder operand, before anything opens it as a file.
void RefuseFolder(const std::string& path);

std::vector<std::uint8_t> ReadWholeFile(const std::string& path);
// The bytes from `offset` to the end (none when the file is shorter).
std::vector<std::uint8_t> ReadFileFrom(const std::string& path, std::size_t offset);
// At most the first `limit` bytes; fewer when the file is shorter.
std::vector<std::uint8_t> ReadFilePrefix(const std::string& path, std::size_t limit);
// At most `limit` bytes from `offset`.
std::vector<std::uint8_t> ReadFileRange(const std::string& path, std::size_t offset, std::size_t limit);

// True when the bytes start with the gzip magic.
bool IsGzip(std::span<const std::uint8_t> bytes);

// Writes all bytes or throws; retries short writes and EINTR.
void WriteAll(int fd, const void* data, std::size_t size, const std::string& path);
// The same for pieces that follow each other in the file, given to the
// kernel in one call (a header and the body that follows it).
struct BytesToWrite {
  const void* data;
  std::size_t size;
};
void WriteAll(int fd, std::initializer_list<BytesToWrite> pieces, const std::string& path);

}  // namespace cals_tool
