// Identify, load and save over a file path or bytes in memory, as the Python functions need them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/bitmap.h"
#include "host/records.h"

namespace calscodec_py {

namespace K = Orbimatix::Kernel;

// A source or target: a file on disk by path, or bytes held in memory (the
// host's memory files; nothing touches the disk).
struct FileRef {
  bool inMemory = false;
  std::string path;                 // on disk, when not inMemory
  std::vector<std::uint8_t> bytes;  // the file itself, when inMemory
};

// Every function throws StatusFailure for a failure status and CodecMissing
// when the codec module cannot be found.
K::FILEINFO Identify(FileRef file);

struct LoadedImage {
  K::BitmapHandle bitmap;
  K::FILEINFO info;
};
LoadedImage Load(FileRef file);

// Saves to the path, or (in memory) returns the file's bytes. A save whose
// bytes did not all reach the file fails with kWriteFailed even when the
// codec saw every write succeed (buffered bytes are flushed on close).
std::vector<std::uint8_t> Save(const FileRef& target, K::BitmapHandle& bitmap, std::int32_t format);

}  // namespace calscodec_py
