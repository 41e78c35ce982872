// A repaired view of a CALS text header for the codec: carriage returns read as spaces, record keys as lower case.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/redirects.h"

namespace cals_tool {

// DOS and Windows tools end records in CR LF, and some write keys in
// capitals; the codec takes both as not CALS (a CR is no separator there,
// and keys are compared byte for byte). The tool may show the codec such a
// file repaired, saying so.
class HeaderRepair {
 public:
  // The first records of `path` as the codec reads them (records 1 to 11,
  // 1408 bytes) with every CR a space and each record's first token in
  // lower case; nothing when these bytes hold neither a CR nor a capital
  // letter in a key, so that there is nothing to repair.
  static std::optional<HeaderRepair> Of(const std::string& path);
  // The same repair of bytes that begin at offset 0 of a file.
  static std::optional<HeaderRepair> OfBytes(std::vector<std::uint8_t> header);

  // A copy of `base` whose Read shows the repaired bytes wherever it reads
  // within them; every other operation and byte is base's own. The position
  // of a read is taken from base.Seek(stream, 0, current).
  Orbimatix::Kernel::Codecs::KernelCodecsRedirects Over(
      const Orbimatix::Kernel::Codecs::KernelCodecsRedirects& base) const;

  const std::vector<std::uint8_t>& Bytes() const { return *repaired_; }
  // "note: header repaired (carriage returns, key case)", naming what was repaired.
  std::string Note() const;

 private:
  std::shared_ptr<const std::vector<std::uint8_t>> repaired_;
  bool carriageReturns_ = false;
  bool keyCase_ = false;
};

}  // namespace cals_tool
