// Repairing the first 1408 bytes of a CALS header and overlaying them on the reads of a redirect table.
// SPDX-License-Identifier: MIT
#include "tools/header_repair.h"

#include <algorithm>

#include "cals/cals_header_keys.h"
#include "host/stream.h"
#include "tools/file_bytes.h"

namespace cals_tool {

namespace K = Orbimatix::Kernel;
using K::Codecs::kCalsRecordSize;
using K::Codecs::kCalsRecordsRead;

namespace {
// Mends a header in memory and lays it over what a stream returns, leaving the file untouched.
// OfBytes edits the bytes record by record and gives nothing when no edit was needed; Over then
// wraps a table's Read so that the mended bytes replace those read. Each edit swaps one byte for
// one byte, because the overlay matches by file position.
constexpr std::size_t kRepairedSize = kCalsRecordSize * kCalsRecordsRead;  // the bytes the codec's reader sees

bool IsCapital(std::uint8_t c) { return c >= 'A' && c <= 'Z'; }
}  // namespace

std::optional<HeaderRepair> HeaderRepair::Of(const std::string& path) {
  return OfBytes(ReadFilePrefix(path, kRepairedSize));
}

std::optional<HeaderRepair> HeaderRepair::OfBytes(std::vector<std::uint8_t> header) {
  if (header.size() > kRepairedSize) header.resize(kRepairedSize);
  HeaderRepair repair;
  for (std::size_t start = 0; start < header.size(); start += kCalsRecordSize) {
    const std::size_t end = std::min(header.size(), start + kCalsRecordSize);
    // The record's text ends at its first NUL, as the codec reads it.
    const std::size_t textEnd =
        static_cast<std::size_t>(std::find(header.begin() + start, header.begin() + end, 0) - header.begin());
    for (std::size_t i = start; i < textEnd; ++i)
      if (header[i] == '\r') {
        header[i] = ' ';
        repair.carriageReturns_ = true;
      }
    // Leading delimiters are passed over, then capitals are lowered up to the next delimiter. The
    // rest of the record, where the value stands, keeps its case.
    std::size_t i = start;
    while (i < textEnd && K::Codecs::IsCalsDelimiter(header[i])) ++i;
    for (; i < textEnd && !K::Codecs::IsCalsDelimiter(header[i]); ++i)
      if (IsCapital(header[i])) {
        header[i] = static_cast<std::uint8_t>(header[i] - 'A' + 'a');
        repair.keyCase_ = true;
      }
  }
  if (!repair.carriageReturns_ && !repair.keyCase_) return std::nullopt;
  // Shared ownership lets the table made by Over keep using the bytes after this object is gone.
  repair.repaired_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(header));
  return repair;
}

K::Codecs::KernelCodecsRedirects HeaderRepair::Over(const K::Codecs::KernelCodecsRedirects& base) const {
  K::Codecs::KernelCodecsRedirects view = base;
  // The base functions are captured by copy, so `base` itself need not outlive the view.
  view.Read = [read = base.Read, seek = base.Seek, repaired = repaired_](K::Stream* stream, void* buffer,
                                                                        std::int32_t count) -> std::uint32_t {
    // The position has to be taken before the read moves it.
    const std::int64_t at = seek(stream, 0, K::kSeekCurrent);
    const std::uint32_t got = read(stream, buffer, count);
    const auto size = static_cast<std::int64_t>(repaired->size());
    // A failed seek gives a negative position, and the bytes then pass through unchanged. With
    // 1408 repaired bytes, a read of 512 at 1000 has its first 408 replaced.
    if (at >= 0 && at < size && got > 0) {
      const std::int64_t overlap = std::min<std::int64_t>(got, size - at);
      std::copy_n(repaired->begin() + at, overlap, static_cast<std::uint8_t*>(buffer));
    }
    return got;
  };
  return view;
}

std::string HeaderRepair::Note() const {
  std::string what;
  if (carriageReturns_) what = "carriage returns";
  if (keyCase_) what += what.empty() ? "key case" : ", key case";
  return "note: header repaired (" + what + ")";
}

}  // namespace cals_tool
