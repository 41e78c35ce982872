// Identify, load and save over a file path or bytes in memory, as the Python functions need them.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cals/cals_header_records.h"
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

// What identify reports, and the text header's records 1 to 11 where the
// file has one (CALS Type 1, and Type 2 but for the bare form).
struct Report {
  K::FILEINFO info;
  bool hasRecords = false;
  K::Codecs::CalsHeaderRecords records;
};

// Every function throws StatusFailure for a failure status and CodecMissing
// when the codec module cannot be found.
Report Identify(FileRef file);

struct LoadedImage {
  K::BitmapHandle bitmap;
  Report report;
};
LoadedImage Load(FileRef file);

// Saves to the path, or (in memory) returns the file's bytes, with the
// given header records (CALS formats) in place of the codec's defaults. A
// save whose bytes did not all reach the file fails with kWriteFailed even
// when the codec saw every write succeed (buffered bytes are flushed on close).
std::vector<std::uint8_t> Save(const FileRef& target, K::BitmapHandle& bitmap, std::int32_t format,
                               const K::Codecs::CalsRecordValues& records);

}  // namespace calscodec_py
