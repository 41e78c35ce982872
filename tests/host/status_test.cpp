// Every status code has a message of its own.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host/status.h"

namespace {
using namespace Orbimatix::Kernel;

TEST(StatusMessage, EachCodeHasItsOwnText) {
  using namespace status;
  // The list is kept by hand, so a new status code is only checked once it is added here.
  const Status codes[] = {kNoMemory,         kWriteFailed,       kReadFailed,         kNoFileName,
                          kNotThisFormat,    kOpenForLoadFailed, kBadParameter,       kOpenForSaveFailed,
                          kUnsupportedSaveFormat, kUnsupportedBits, kFaxCoderMissing, kImageTooLargeForFormat,
                          kTileTooLarge,     kWrongDispatch,     kNotSupported,       kPixelMemoryLimit,
                          kBadBitmapGeometry, kNoPixels,         kG4Truncated,        kG4InvalidCode,
                          kG4RunPastLineEnd, kG4NoProgress,      kG4EarlyEnd,         kFaxTileOutsideData,
                          kFaxBadTileInfo};
  // The text for a number that is no status code; a listed code that gives the same text has no
  // message of its own.
  const std::string unknown = StatusMessage(-12345);
  std::set<std::string> seen;
  for (Status c : codes) {
    const std::string text = StatusMessage(c);
    EXPECT_NE(text, unknown) << c;
    // insert reports false in second when the text is already in the set, which names the later of
    // two codes sharing a message.
    EXPECT_TRUE(seen.insert(text).second) << c << " repeats " << text;
  }
  EXPECT_STREQ(StatusMessage(2), "success");
}

}  // namespace
