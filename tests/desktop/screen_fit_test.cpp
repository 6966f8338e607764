// The window's zoom on desktops of common sizes and the picture's place on fullscreen areas.
#include <gtest/gtest.h>

#include "screen_fit.h"

namespace vorlix {
namespace {

struct ZoomCase {
  int width, height, zoom;
};

TEST(FittingZoom, TakesAtMostTwoThirdsOfTheDesktop) {
  const ZoomCase cases[] = {
      {1920, 1080, 2}, {1366, 768, 1}, {3840, 2160, 4}, {2560, 1440, 2},
      // Exactly two thirds is allowed; a pixel less in either direction is not.
      {1677, 1077, 2}, {1676, 1077, 1}, {1677, 1076, 1},
      {2516, 1616, 3}, {2515, 1616, 2},
      // Past 4 the zoom stops; below the game's own size it stays 1.
      {7680, 4320, 4}, {640, 480, 1}, {320, 200, 1},
      // A portrait screen is limited by its width.
      {1080, 1920, 1}, {2160, 3840, 2},
  };
  for (const ZoomCase& c : cases)
    EXPECT_EQ(FittingZoom(c.width, c.height), c.zoom) << c.width << " x " << c.height;
}

TEST(ZoomWithin, TheLargestZoomWhoseWindowFitsTheDesktopWhole) {
  const ZoomCase cases[] = {
      // 1920 x 1080 with a 30-pixel panel: 3 x 359 = 1077 does not fit 1050, 2 x 359 does.
      {1920, 1050, 2}, {1920, 1080, 3}, {1366, 768, 2}, {3840, 2160, 4},
      // Exactly the window's size fits; a pixel less in either direction does not.
      {2236, 1436, 4}, {2235, 1436, 3}, {2236, 1435, 3},
      {1118, 718, 2}, {1117, 718, 1},
      // Too small even for the game's own size: still 1.
      {400, 300, 1},
  };
  for (const ZoomCase& c : cases) EXPECT_EQ(ZoomWithin(c.width, c.height), c.zoom) << c.width << " x " << c.height;
}

struct PlaceCase {
  int width, height, scale, x, y;
};

TEST(PlaceFrame, LargestWholeScaleCentred) {
  const PlaceCase cases[] = {
      {1920, 1080, 3, 121, 1},
      {3840, 2160, 6, 243, 3},
      {1366, 768, 2, 124, 25},
      // A window at its zoom is filled exactly.
      {559, 359, 1, 0, 0}, {1118, 718, 2, 0, 0}, {2236, 1436, 4, 0, 0},
      // One pixel short of a scale in one direction keeps the smaller scale.
      {1676, 1080, 2, 279, 181}, {1920, 1076, 2, 401, 179},
      {800, 600, 1, 120, 120},
      // Smaller than the picture: its top-left part, never a negative place.
      {400, 300, 1, 0, 0}, {1000, 300, 1, 220, 0},
  };
  for (const PlaceCase& c : cases) {
    const FramePlace p = PlaceFrame(c.width, c.height);
    EXPECT_EQ(p.scale, c.scale) << c.width << " x " << c.height;
    EXPECT_EQ(p.x, c.x) << c.width << " x " << c.height;
    EXPECT_EQ(p.y, c.y) << c.width << " x " << c.height;
  }
}

}  // namespace
}  // namespace vorlix
