// The PBM writer: header and rows byte-exact, whether the bitmap's rows are written as they lie or copied row by row.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

#include "tests/support/scratch_path.h"
#include "tests/tools/bitmap_fixtures.h"
#include "tools/bit_ops.h"
#include "tools/file_bytes.h"
#include "tools/pbm_io.h"

namespace {
using namespace cals_test;

TEST(PbmWriter, WritesHeaderAndRowsExactlyForEveryWidth) {
  // 64 and 2592: rows back to back in the bitmap; 60: whole bytes, padded
  // rows; 45: a partial last byte with garbage past the width to be cleared.
  // Bodies of 4 MiB and more are written past the page cache, in whole
  // blocks and a buffered tail: 2592 x 13000 as the bitmap lies, 4095 x
  // 8200 row by row.
  const std::pair<int, int> sizes[] = {{64, 37}, {2592, 37}, {60, 37}, {45, 37}, {2592, 13000}, {4095, 8200}};
  for (const auto& [width, height] : sizes) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    BitmapHandle page = RandomBitmap(width, height, 4);
    const std::size_t rowBytes = cals_tool::PackedRowBytes(width);
    const auto outside = static_cast<std::uint8_t>(~cals_tool::LastByteMask(width));
    for (int y = 0; y < page.Height; ++y) {  // black past the width, and in the padding bytes
      page.Row(y)[rowBytes - 1] |= outside;
      for (std::size_t i = rowBytes; i < page.Stride(); ++i) page.Row(y)[i] = 0xFF;
    }
    const std::string path = cals_test::ScratchPath("pbm-writer-test", ".pbm");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    cals_tool::WritePbm(fd, page, path);
    ::close(fd);
    const std::vector<std::uint8_t> bytes = cals_tool::ReadWholeFile(path);
    std::filesystem::remove(path);
    const std::string header = "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
    ASSERT_EQ(bytes.size(), header.size() + rowBytes * static_cast<std::size_t>(height));
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(header.size())), header);
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* row = &bytes[header.size() + rowBytes * static_cast<std::size_t>(y)];
      for (int x = 0; x < width; ++x)
        ASSERT_EQ(((row[x / 8] >> (7 - x % 8)) & 1) != 0, Pixel(page, x, y)) << x << ", " << y;
      EXPECT_EQ(row[rowBytes - 1] & outside, 0) << "padding of row " << y;
    }
  }
}

// Pieces written in one call come out back to back even when the kernel
// takes them in parts: a pipe read slowly, its writer interrupted by a
// signal again and again (no SA_RESTART), so that writev returns short
// counts that end inside a piece and between pieces, or EINTR.
TEST(WriteAll, PiecesComeOutWholeThroughShortWrites) {
  struct sigaction ignoreQuietly {};
  ignoreQuietly.sa_handler = [](int) {};
  struct sigaction saved {};
  ASSERT_EQ(::sigaction(SIGUSR1, &ignoreQuietly, &saved), 0);
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  std::string pieces[3] = {"P4\n2592 3300\n", "", std::string(700000, '\0')};
  for (std::size_t i = 0; i < pieces[2].size(); ++i) pieces[2][i] = static_cast<char>(i * 7 + i / 4099);
  std::atomic<bool> writing{true};
  const pthread_t writer = ::pthread_self();
  std::thread interrupter([&] {
    while (writing) {
      ::pthread_kill(writer, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  std::string received;
  std::thread reader([&] {
    char chunk[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], chunk, sizeof chunk)) != 0;) {
      if (n > 0) received.append(chunk, static_cast<std::size_t>(n));
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  });
  cals_tool::WriteAll(pipeFds[1],
                      {{pieces[0].data(), pieces[0].size()}, {pieces[1].data(), 0}, {pieces[2].data(), pieces[2].size()}},
                      "the pipe");
  writing = false;
  interrupter.join();
  ::close(pipeFds[1]);
  reader.join();
  ::close(pipeFds[0]);
  ::sigaction(SIGUSR1, &saved, nullptr);
  EXPECT_TRUE(received == pieces[0] + pieces[2]) << received.size() << " bytes received";
}

}  // namespace
