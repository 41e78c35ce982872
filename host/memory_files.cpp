// MemoryFiles: named byte vectors opened as MemoryStreams through a redirect table.
// SPDX-License-Identifier: MIT
#include "host/redirects.h"

namespace Orbimatix::Kernel::Codecs {

// Holds each named file as a byte vector behind a shared pointer, under one mutex that Put, Get
// and the Open callback all take. Bytes Put under a name can be opened through the Redirects
// table, and Get copies them out.
MemoryFiles::MemoryFiles() = default;
MemoryFiles::~MemoryFiles() = default;

void MemoryFiles::Put(const std::string& name, std::vector<std::uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  // Puts a new vector in place of the old one, whose bytes stay unchanged for streams opened on
  // it.
  files_[name] = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
}

std::vector<std::uint8_t> MemoryFiles::Get(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto it = files_.find(name);
  // An unknown name and an empty file both give an empty vector.
  return it == files_.end() ? std::vector<std::uint8_t>{} : *it->second;
}

KernelCodecsRedirects MemoryFiles::Redirects() {
  KernelCodecsRedirects r = KernelCodecsRedirects::ForStreams();
  // Captures this, so the table must not outlive the MemoryFiles.
  r.Open = [this](const char* name, std::int32_t mode, std::int32_t, std::int32_t) -> Stream* {
    if (name == nullptr) return nullptr;
    std::lock_guard lock(mutex_);
    auto it = files_.find(name);
    if (mode == file_mode::kOpen || mode == file_mode::kTruncate) {
      if (it == files_.end()) return nullptr;
      if (mode == file_mode::kTruncate) it->second->clear();
      return new MemoryStream(it->second);
    }
    if (mode == file_mode::kCreateNew && it != files_.end()) return nullptr;
    // The remaining modes add a missing name as an empty file; only kCreate clears an existing
    // one.
    if (it == files_.end()) it = files_.emplace(name, std::make_shared<std::vector<std::uint8_t>>()).first;
    if (mode == file_mode::kCreate) it->second->clear();
    auto* s = new MemoryStream(it->second);
    if (mode == file_mode::kAppend) s->Seek(0, kSeekEnd);
    return s;
  };
  return r;
}

}  // namespace Orbimatix::Kernel::Codecs
