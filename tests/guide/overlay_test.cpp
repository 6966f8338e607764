// The overlays touch only their bands, leave there the frame's pixels dimmed or text of the guide's
// colours, and their colours read at 4.5 : 1 or better over any frame.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "game.h"
#include "help.h"
#include "hints.h"
#include "overlay.h"

namespace vorlix::guide {
namespace {

// WCAG 2 relative luminance of an sRGB colour.
double Luminance(uint32_t c) {
  const auto channel = [](uint32_t v) {
    const double x = v / 255.0;
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(RedOf(c)) + 0.7152 * channel(GreenOf(c)) + 0.0722 * channel(BlueOf(c));
}

Surface Noise() {
  Surface s(kFrameWidth, kFrameHeight);
  std::mt19937 rng(7);
  for (uint32_t& p : s.pixels) p = rng() & 0xFFFFFF;
  return s;
}

bool Inside(Rect r, int32_t x, int32_t y) { return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height; }

TEST(Overlay, EveryTextColourReadsAtLeastFourAndAHalfToOneOverTheBrightestDimmedPixel) {
  const double ground = Luminance(Dimmed(0xFFFFFF));
  for (uint32_t colour : kTextColours) EXPECT_GE((Luminance(colour) + 0.05) / (ground + 0.05), 8.5) << std::hex << colour;
}

TEST(Overlay, TheFooterAndMarkersTouchOnlyTheirBandsAndLeaveThereDimmedFrameOrText) {
  const Game g;
  const Surface frame = Noise();
  Surface shown = frame;
  DrawFooter(shown, *g.text, {{"Space ", kKey}, {"starts"}});
  DrawMarker(shown, *g.text, 0, "CPU 3");
  DrawMarker(shown, *g.text, 1, "PEER");
  int text = 0;
  for (int32_t y = 0; y < frame.height; ++y)
    for (int32_t x = 0; x < frame.width; ++x) {
      const uint32_t was = frame.At(x, y), is = shown.At(x, y);
      const bool band = Inside(kFooter, x, y) || Inside(kMarkers[0], x, y) || Inside(kMarkers[1], x, y);
      if (!band) {
        ASSERT_EQ(is, was) << x << "," << y;
        continue;
      }
      const bool isText = std::find(kTextColours.begin(), kTextColours.end(), is) != kTextColours.end();
      text += isText;
      ASSERT_TRUE(isText || is == Dimmed(was)) << x << "," << y;
    }
  EXPECT_GT(text, 100);  // three lines of text were drawn at all
}

// Every line the menu's footer can show fits the frame's width.
TEST(Overlay, EveryMenuLineFitsTheFooter) {
  Game g;
  Scene s;
  s.controls = true;
  for (int16_t line = 1; line <= 6; ++line) {
    s.menuLine = line;
    int32_t width = 0;
    for (const Part& p : FooterHint(s)) width += TextWidth(*g.text, p.font, p.words);
    EXPECT_LE(width, kFrameWidth - 8) << "line " << line;
  }
}

TEST(Help, LeftAndRightTurnThePagesRoundAndTheClosingKeysClose) {
  Help h;
  h.Open(kModeBingo);
  EXPECT_EQ(h.page(), kModeBingo);
  EXPECT_TRUE(h.Press(HelpKey::Right));
  EXPECT_EQ(h.page(), kModeSolo);
  EXPECT_TRUE(h.Press(HelpKey::Left));
  EXPECT_TRUE(h.Press(HelpKey::Left));
  EXPECT_EQ(h.page(), kModeWall);
  EXPECT_TRUE(h.Press(HelpKey::Other));
  EXPECT_FALSE(h.Press(HelpKey::Close));
  EXPECT_FALSE(h.open());
}

}  // namespace
}  // namespace vorlix::guide
