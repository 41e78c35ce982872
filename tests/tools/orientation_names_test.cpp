// What the tool says for each ViewPerspective: the rorient pair the codec writes and the TIFF Orientation that matches.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/tools/orientation_fixtures.h"
#include "tools/orientation_ops.h"

namespace {
using namespace cals_test;

TEST(OrientationNames, EachViewPerspectiveHasItsPairAndTiffOrientation) {
  for (const Orientation& o : kOrientations) {
    SCOPED_TRACE(o.viewPerspective);
    char pair[16];
    std::snprintf(pair, sizeof pair, "%03d,%03d", o.pelPath, o.lineProgression);
    EXPECT_EQ(cals_tool::RorientOf(o.viewPerspective), pair);
    EXPECT_EQ(cals_tool::TiffFromView(o.viewPerspective), o.tiff);
  }
  for (const int outside : {0, 9, -1}) {
    EXPECT_EQ(cals_tool::RorientOf(outside), "unknown");
    EXPECT_EQ(cals_tool::TiffFromView(outside), 0);
  }
}

}  // namespace
