// The three requests over files (the host's file streams) or memory (its memory files).
// SPDX-License-Identifier: MIT
#include "python/native/requests.h"

#include <memory>
#include <string>
#include <utility>

#include "cals/cals_header_keys.h"
#include "cals/cals_record_redirects.h"
#include "cals/short_files.h"
#include "host/formats.h"
#include "host/redirects.h"
#include "host/stream.h"
#include "host/watched_close.h"
#include "python/native/codec_host.h"

namespace calscodec_py {

namespace {

// The name under which bytes in memory are offered to the codec.
constexpr const char kMemoryName[] = "memory";

// A file table whose Close flushes the stream first and notes whether any
// write or the flush failed, before the stream is released.
K::Codecs::WatchedCloseRedirects CheckedFiles() {
  return {K::KernelCodecsRedirects::ForFiles(), [](K::Stream& stream) {
            return stream.Flush() && !stream.Failed() ? std::string() : std::string("a write failed");
          }};
}

// Identify through a stream the table opens by name, closed again afterwards.
Report IdentifyByName(const std::string& name, K::KernelCodecsRedirects& redirects) {
  K::Stream* stream = redirects.Open(name.c_str(), K::file_mode::kOpen, K::file_access::kRead, K::file_share::kRead);
  if (stream == nullptr) throw StatusFailure(K::status::kOpenForLoadFailed);
  const std::unique_ptr<K::Stream, K::Codecs::Interfaces::KernelInterfaceClose> open(stream, redirects.Close);
  Report report;
  const K::Status status = Codec().Info(*stream, redirects, report.info);
  // A file too short for any header, which the codec's header read calls
  // truncated, is of no supported format, as the cals tool's identify says too.
  if (status != K::status::kSuccess) {
    std::uint8_t head[K::Codecs::kCalsRecordSize];
    const std::int64_t size = stream->Seek(0, K::kSeekEnd);
    const std::uint32_t got = stream->Seek(0, K::kSeekBegin) == 0 ? stream->Read(head, sizeof head) : 0;
    if (K::Codecs::IsOfNoCodecFormat(status, size, std::span<const std::uint8_t>(head, got)))
      throw StatusFailure(K::status::kNotThisFormat);
  }
  Check(status);
  if (report.info.Format == K::formats::kCalsType1 || report.info.Format == K::formats::kCalsType2)
    report.hasRecords = K::Codecs::ReadCalsHeaderRecords(redirects, stream, report.records) == K::status::kSuccess;
  return report;
}

// The name of the file in `files` or on disk, and the table that reaches it.
std::pair<std::string, K::KernelCodecsRedirects> Reach(FileRef& file, K::Codecs::MemoryFiles& files) {
  if (!file.inMemory) return {file.path, K::KernelCodecsRedirects::ForFiles()};
  files.Put(kMemoryName, std::move(file.bytes));
  return {kMemoryName, files.Redirects()};
}

}  // namespace

Report Identify(FileRef file) {
  K::Codecs::MemoryFiles files;
  auto [name, redirects] = Reach(file, files);
  return IdentifyByName(name, redirects);
}

LoadedImage Load(FileRef file) {
  K::Codecs::MemoryFiles files;
  auto [name, redirects] = Reach(file, files);
  LoadedImage loaded;
  // A load fills in little of its FILEINFO: the identify report comes first.
  loaded.report = IdentifyByName(name, redirects);
  K::FILEINFO loadInfo;
  Check(Codec().Load(name, redirects, loaded.bitmap, loadInfo));
  return loaded;
}

std::vector<std::uint8_t> Save(const FileRef& target, K::BitmapHandle& bitmap, std::int32_t format,
                               const K::Codecs::CalsRecordValues& records) {
  if (target.inMemory) {
    K::Codecs::MemoryFiles files;
    auto redirects = K::Codecs::WithCalsRecords(files.Redirects(), records);
    Check(Codec().Save(kMemoryName, redirects, bitmap, format));
    return files.Get(kMemoryName);
  }
  K::Codecs::WatchedCloseRedirects files = CheckedFiles();
  auto redirects = K::Codecs::WithCalsRecords(files.Table(), records);
  Check(Codec().Save(target.path, redirects, bitmap, format));
  if (!files.Failure().empty()) throw StatusFailure(K::status::kWriteFailed);
  return {};
}

}  // namespace calscodec_py
