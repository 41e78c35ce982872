// The I/O redirect table through which a codec does all its file access.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/object.h"
#include "host/stream.h"

namespace Orbimatix::Kernel::Codecs::Interfaces {

// Open: name and the platform's FileMode, FileAccess, FileShare numbers;
// returns a stream or null. Close releases the stream (the stream object is
// gone afterwards). Read and Write return the count transferred; Seek the new
// position from the start.
using KernelInterfaceOpen = std::function<Stream*(const char* name, std::int32_t mode, std::int32_t access,
                                                  std::int32_t share)>;
using KernelInterfaceClose = std::function<void(Stream* stream)>;
using KernelInterfaceRead = std::function<std::uint32_t(Stream* stream, void* buffer, std::int32_t count)>;
using KernelInterfaceWrite = std::function<std::uint32_t(Stream* stream, const void* buffer, std::int32_t count)>;
using KernelInterfaceSeek = std::function<std::int64_t(Stream* stream, std::int64_t offset, std::int32_t origin)>;

}  // namespace Orbimatix::Kernel::Codecs::Interfaces

namespace Orbimatix::Kernel::Codecs {

class ORB_HOST_API KernelCodecsRedirects : public Object {
 public:
  Interfaces::KernelInterfaceOpen Open;
  Interfaces::KernelInterfaceClose Close;
  Interfaces::KernelInterfaceRead Read;
  Interfaces::KernelInterfaceWrite Write;
  Interfaces::KernelInterfaceSeek Seek;

  KernelCodecsRedirects();
  ~KernelCodecsRedirects() override;
  KernelCodecsRedirects(const KernelCodecsRedirects&);
  KernelCodecsRedirects& operator=(const KernelCodecsRedirects&);

  // Files on disk through FileStream. Close deletes the stream.
  static KernelCodecsRedirects ForFiles();
  // Read, Write, Seek and Close for streams already made by the caller
  // (Close deletes the stream); Open always gives null.
  static KernelCodecsRedirects ForStreams();
};

// Named in-memory files behind a redirect table: Open finds or creates a
// file by name and gives a MemoryStream over it (mode 2 empties it, mode 3
// needs it to exist). Thread-safe for distinct files.
class ORB_HOST_API MemoryFiles {
 public:
  MemoryFiles();
  ~MemoryFiles();
  void Put(const std::string& name, std::vector<std::uint8_t> bytes);
  // Empty when there is no such file.
  std::vector<std::uint8_t> Get(const std::string& name) const;
  // A table whose streams see this store; the store must outlive it.
  KernelCodecsRedirects Redirects();

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<std::vector<std::uint8_t>>> files_;
};

}  // namespace Orbimatix::Kernel::Codecs
