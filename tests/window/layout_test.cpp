#include "window/layout.h"

#include <gtest/gtest.h>

namespace pc::window {
namespace {

TEST(Layout, PictureGetsTheLargestWholeFactorCentred) {
  const struct {
    int outW, outH, picW, picH;
    Placement expected;
  } cases[] = {
      // The default window: 2x, no bars.
      {1280, 960, 640, 480, {2, {0, 0, 1280, 960}}},
      // Text mode in the same window: 2x with bars above and below.
      {1280, 960, 640, 400, {2, {0, 80, 1280, 800}}},
      // A little too small for 2x: 1x, letterboxed.
      {1279, 960, 640, 480, {1, {319, 240, 640, 480}}},
      // Maximised on 1920 x 1080: height limits to 2x, bars left and right.
      {1920, 1080, 640, 480, {2, {320, 60, 1280, 960}}},
      // Large: 4x on 2560 x 2000, bars top and bottom.
      {2560, 2000, 640, 480, {4, {0, 40, 2560, 1920}}},
      // Odd leftover: the extra pixel goes to the right and bottom.
      {641, 481, 640, 480, {1, {0, 0, 640, 480}}},
      {643, 483, 640, 480, {1, {1, 1, 640, 480}}},
      // Smaller than the picture: shrunk with its aspect kept, centred.
      {320, 480, 640, 480, {0, {0, 120, 320, 240}}},
      {640, 240, 640, 480, {0, {160, 0, 320, 240}}},
      // Nothing to place in or nothing to place.
      {0, 0, 640, 480, {}},
      {1280, 960, 0, 0, {}},
  };
  for (const auto& c : cases) {
    const Placement p = PlacePicture(c.outW, c.outH, c.picW, c.picH);
    EXPECT_EQ(p, c.expected) << c.picW << "x" << c.picH << " in " << c.outW << "x" << c.outH << ": got scale "
                             << p.scale << " at " << p.dest.x << "," << p.dest.y << " size " << p.dest.w << "x"
                             << p.dest.h;
  }
}

TEST(Layout, NewWindowIsTwiceThePictureWhenTheDesktopHoldsIt) {
  const struct {
    int usableW, usableH, expected;
  } cases[] = {
      {1920, 1050, 2},  // 1280 x 960 fits
      {3840, 2100, 2},  // more room stays at the default
      {1366, 740, 1},   // a small laptop: 1x
      {600, 400, 1},    // smaller than the picture: still 1x
      {0, 0, 2},        // unknown desktop
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InitialScale(c.usableW, c.usableH, 640, 480), c.expected) << c.usableW << "x" << c.usableH;
  }
}

}  // namespace
}  // namespace pc::window
