// Scope guards over host records: the stream a request opened, and a bitmap's ViewPerspective during a save.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "host/records.h"

namespace Orbimatix::Kernel::Codecs {

// Closes the stream exactly once: Close() on the normal way out lets an
// error from the host's Close reach the caller; the destructor closes on
// every other way out (an exception in flight), where a second error from
// Close could only terminate the process and is dropped.
class StreamScope {
 public:
  StreamScope(KernelCodecsRedirects& redirects, Stream* stream) : redirects_(redirects), stream_(stream) {}
  StreamScope(const StreamScope&) = delete;
  StreamScope& operator=(const StreamScope&) = delete;
  ~StreamScope() {
    if (stream_ == nullptr) return;
    try {
      redirects_.Close(stream_);
    } catch (...) {
    }
  }
  Stream* get() const { return stream_; }
  void Close() {
    Stream* s = stream_;
    stream_ = nullptr;
    if (s != nullptr) redirects_.Close(s);
  }

 private:
  KernelCodecsRedirects& redirects_;
  Stream* stream_;
};

// Sets a bitmap's ViewPerspective for the scope and puts the old value back
// on every way out.
class ViewPerspectiveScope {
 public:
  ViewPerspectiveScope(BitmapHandle& bitmap, std::int32_t value) : bitmap_(bitmap), saved_(bitmap.ViewPerspective) {
    bitmap_.ViewPerspective = value;
  }
  ViewPerspectiveScope(const ViewPerspectiveScope&) = delete;
  ViewPerspectiveScope& operator=(const ViewPerspectiveScope&) = delete;
  ~ViewPerspectiveScope() { bitmap_.ViewPerspective = saved_; }

 private:
  BitmapHandle& bitmap_;
  std::int32_t saved_;
};

}  // namespace Orbimatix::Kernel::Codecs
