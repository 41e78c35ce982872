// FillScanline's choice between None and Up on rows wider than its word tallies, and the bytes of each.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tools/png_scanline.h"

namespace {

// Rows of 3001 bytes (375 words and a tail): more inked or changed bytes in
// each of the eight byte lanes than one tally of 255 words could hold.
TEST(PngScanline, UpWhenFewerBytesChangeThanAreInked) {
  constexpr std::size_t kBytes = 3001;
  struct Case {
    std::size_t inked, changed;  // bytes of the row not white; bytes of it not as above
    std::uint8_t filter;
  };
  const Case cases[] = {
      {3001, 3000, 2},  // all inked, all but one byte changed: Up
      {3001, 1500, 2},  // all inked, half changed: Up
      {3000, 3000, 0},  // as many changed as inked: None
      {2000, 2001, 0},  // more changed than inked: None
      {0, 0, 2},        // blank under blank: Up (zeros)
      {1, 1, 0},        // the one inked byte changed: None
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.inked << " inked, " << c.changed << " changed");
    // The row: `inked` bytes of 0x5A from the start, the rest white. The
    // row above: the same, but the last `changed` bytes of the row's first
    // max(inked, changed) bytes altered.
    std::vector<std::uint8_t> row(kBytes, 0), above(kBytes, 0);
    for (std::size_t i = 0; i < c.inked; ++i) row[i] = above[i] = 0x5A;
    const std::size_t span = std::max(c.inked, c.changed);
    for (std::size_t i = span - c.changed; i < span; ++i) above[i] = static_cast<std::uint8_t>(row[i] ^ 0x81);
    std::vector<std::uint8_t> out(1 + kBytes);
    cals_tool::FillScanline(row.data(), above.data(), kBytes, 0xFF, out.data());
    ASSERT_EQ(out[0], c.filter);
    for (std::size_t i = 0; i < kBytes; ++i) {
      // Stored bytes are inverted (0 = black); Up stores the difference from the row above.
      const auto stored = static_cast<std::uint8_t>(~row[i]), storedAbove = static_cast<std::uint8_t>(~above[i]);
      const auto expected = c.filter == 2 ? static_cast<std::uint8_t>(stored - storedAbove) : stored;
      ASSERT_EQ(out[1 + i], expected) << "byte " << i;
    }
  }
}

}  // namespace
