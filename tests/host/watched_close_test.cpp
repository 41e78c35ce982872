// WatchedCloseRedirects: the verdict heard before the table's own Close, the first failure kept, copies sharing it.
// SPDX-License-Identifier: MIT
#include "host/watched_close.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace K = Orbimatix::Kernel;
using K::Codecs::KernelCodecsRedirects;
using K::Codecs::WatchedCloseRedirects;

TEST(WatchedCloseRedirects, TheFirstFailureIsKeptAndEveryStreamReleasedAfterTheVerdict) {
  std::vector<std::string> events;
  KernelCodecsRedirects table = KernelCodecsRedirects::ForStreams();
  table.Close = [&events](K::Stream* stream) {
    events.push_back(stream == nullptr ? "release null" : "release");
    delete stream;
  };
  // Reasons by the number of bytes each stream holds: none is complete.
  WatchedCloseRedirects watched(table, [&events](K::Stream& stream) {
    const std::int64_t size = stream.Seek(0, K::kSeekEnd);
    events.push_back("verdict");
    return size == 0 ? std::string() : "short by " + std::to_string(size);
  });
  WatchedCloseRedirects copy = watched;

  watched.Table().Close(new K::MemoryStream());
  EXPECT_EQ(watched.Failure(), "");
  copy.Table().Close(new K::MemoryStream(std::vector<std::uint8_t>(3)));
  watched.Table().Close(new K::MemoryStream(std::vector<std::uint8_t>(5)));
  watched.Table().Close(nullptr);

  EXPECT_EQ(watched.Failure(), "short by 3");
  EXPECT_EQ(copy.Failure(), "short by 3");
  EXPECT_EQ(events, (std::vector<std::string>{"verdict", "release", "verdict", "release", "verdict", "release",
                                              "release null"}));
}

}  // namespace
