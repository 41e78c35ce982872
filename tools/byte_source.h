// A file's bytes read as a stream: as they are, or inflated on the way when the file is gzip'd.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace cals_tool {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `size` bytes into `to`, fewer only at the end (0 there). Throws
  // ToolError on a read fault, and for gzip'd data on damaged data.
  virtual std::size_t Read(std::uint8_t* to, std::size_t size) = 0;
};

// The file at `path`: a gzip'd one (by its magic bytes) through zlib, in the
// gzip module, which the program loads only then; any other as it is.
// Throws SystemError "cannot open" when it cannot be opened.
std::unique_ptr<ByteSource> OpenByteSource(const std::string& path);

// The gzip module's reader: zlib's gz stream over `fd` (a file at offset 0),
// which it takes over: closed with the source, or on failure.
std::unique_ptr<ByteSource> OpenGzipThroughZlib(int fd);

}  // namespace cals_tool
