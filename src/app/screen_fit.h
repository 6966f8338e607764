// How large the game's picture is shown: the zoom of a window that fits the desktop, and the
// whole-number scale and centred place of the picture on a fullscreen (or any) drawing area.
#pragma once
#include "window.h"

namespace vorlix {

constexpr int kFrameWidth = Window::kClientWidth;
constexpr int kFrameHeight = Window::kClientHeight;
constexpr int kMaxZoom = 4;

// The largest zoom from 1 to kMaxZoom whose window takes at most two thirds of the usable
// desktop in each direction: large enough to see on a big screen, leaving room for everything
// else on it. A desktop too small even for zoom 1 still gets zoom 1, the game's own size.
constexpr int FittingZoom(int usableWidth, int usableHeight) {
  int zoom = 1;
  // 3 * size <= 2 * usable keeps the comparison in whole numbers.
  while (zoom < kMaxZoom && 3 * kFrameWidth * (zoom + 1) <= 2 * usableWidth &&
         3 * kFrameHeight * (zoom + 1) <= 2 * usableHeight)
    ++zoom;
  return zoom;
}

// The largest zoom from 1 to kMaxZoom whose window fits the usable desktop whole, with the window
// manager's frame around it (`frameWidth` and `frameHeight`: its borders and title bar together): a
// zoom asked for that is larger is lowered to this one. At least 1.
constexpr int ZoomWithin(int usableWidth, int usableHeight, int frameWidth = 0, int frameHeight = 0) {
  int zoom = 1;
  while (zoom < kMaxZoom && kFrameWidth * (zoom + 1) + frameWidth <= usableWidth &&
         kFrameHeight * (zoom + 1) + frameHeight <= usableHeight)
    ++zoom;
  return zoom;
}

// Where the picture goes on an area: every game pixel as a scale x scale block, the largest whole
// scale that fits (at least 1), centred, so that each pixel stays square and sharp.
struct FramePlace {
  int scale;
  int x;
  int y;
};

constexpr FramePlace PlaceFrame(int areaWidth, int areaHeight) {
  int scale = areaWidth / kFrameWidth < areaHeight / kFrameHeight ? areaWidth / kFrameWidth : areaHeight / kFrameHeight;
  if (scale < 1) scale = 1;
  // An area smaller than the picture shows its top-left part rather than a centred crop: the
  // menu and the wells start at the left and top edges.
  const int x = (areaWidth - kFrameWidth * scale) / 2;
  const int y = (areaHeight - kFrameHeight * scale) / 2;
  return {scale, x > 0 ? x : 0, y > 0 ? y : 0};
}

}  // namespace vorlix
