// The window model: composition in stacking order, hidden panels and labels, opaque and
// transparent labels, printing, and the timers.
#include <gtest/gtest.h>

#include "assets.h"
#include "window.h"

namespace vorlix {
namespace {

// The window is built on a text renderer loaded from the stored glyph asset. `frame` is reused as
// Compose's output.
struct WindowModel : ::testing::Test {
  TextRenderer text{AssetBytes(Asset::Glyphs)};
  Window win{text};
  Surface frame;

  // Returns the index AddPanel gives the new panel; tests pass it to win.panel to reach the panel
  // later.
  int32_t Add(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
    Panel p;
    p.name = "p";
    p.x = x;
    p.y = y;
    p.width = w;
    p.height = h;
    p.background = colour;
    return win.AddPanel(p);
  }
  // The label is an 80x25 rectangle at (10, 10) inside its parent, with yellow text on black and
  // centred alignment.
  Label MakeLabel(int32_t parent, bool opaque, std::string caption) {
    Label l;
    l.name = "l";
    l.parent = parent;
    l.x = 10;
    l.y = 10;
    l.width = 80;
    l.height = 25;
    l.colour = Rgb(255, 255, 0);
    l.opaque = opaque;
    l.background = Rgb(0, 0, 0);
    l.font = FontSpec{21, true};
    l.align = Align::Centre;
    l.text = std::move(caption);
    return l;
  }
};

TEST_F(WindowModel, LaterPanelsCoverEarlierOnesAndHiddenOnesShowWhatIsBeneath) {
  // The window's own surface is filled with (1, 1, 1), so any pixel no panel covers shows that
  // colour in the composed 559x359 frame.
  win.surface().Fill(Rgb(1, 1, 1));
  const int32_t low = Add(0, 0, 100, 100, Rgb(2, 2, 2));
  const int32_t high = Add(50, 50, 100, 100, Rgb(3, 3, 3));
  win.Compose(frame);
  EXPECT_EQ(frame.width, 559);
  EXPECT_EQ(frame.height, 359);
  EXPECT_EQ(frame.At(10, 10), Rgb(2, 2, 2));
  EXPECT_EQ(frame.At(60, 60), Rgb(3, 3, 3));
  EXPECT_EQ(frame.At(200, 200), Rgb(1, 1, 1));
  win.SetVisible(win.panel(high), false);
  win.Compose(frame);
  EXPECT_EQ(frame.At(60, 60), Rgb(2, 2, 2));
  win.SetVisible(win.panel(low), false);
  win.Compose(frame);
  EXPECT_EQ(frame.At(60, 60), Rgb(1, 1, 1));
}

TEST_F(WindowModel, PanelsReachingPastTheClientAreaAreClipped) {
  // This panel reaches 113 - 59 = 54 columns and 41 rows past the frame. (558, 358) lies inside
  // it, and (499, 299) shows the window surface, which was never filled.
  Add(500, 300, 113, 100, Rgb(9, 9, 9));
  win.Compose(frame);
  EXPECT_EQ(frame.At(558, 358), Rgb(9, 9, 9));
  EXPECT_EQ(frame.At(499, 299), Rgb(0, 0, 0));
}

TEST_F(WindowModel, OpaqueLabelFillsItsRectangleTransparentOneOnlyDrawsGlyphs) {
  const int32_t opaqueParent = Add(0, 0, 120, 60, Rgb(0, 0, 200));
  const int32_t clearParent = Add(200, 0, 120, 60, Rgb(0, 0, 200));
  win.AddLabel(MakeLabel(opaqueParent, true, "W"));
  win.AddLabel(MakeLabel(clearParent, false, "W"));
  win.Compose(frame);
  // Corners of the label rectangles lie away from the centred glyph.
  EXPECT_EQ(frame.At(11, 11), Rgb(0, 0, 0));
  EXPECT_EQ(frame.At(211, 11), Rgb(0, 0, 200));
  int glyphPixels = 0;
  // The transparent label's parent sits at x = 200, so its label covers x from 210 to 290.
  for (int32_t y = 10; y < 35; ++y)
    for (int32_t x = 210; x < 290; ++x)
      if (frame.At(x, y) == Rgb(255, 255, 0)) ++glyphPixels;
  EXPECT_GT(glyphPixels, 20);
}

TEST_F(WindowModel, HiddenLabelAndHiddenParentDrawNothing) {
  const int32_t parent = Add(0, 0, 120, 60, Rgb(0, 0, 200));
  const int32_t label = win.AddLabel(MakeLabel(parent, true, "W"));
  win.SetVisible(win.label(label), false);
  win.Compose(frame);
  // A hidden label leaves its parent's blue at the label's corner.
  EXPECT_EQ(frame.At(11, 11), Rgb(0, 0, 200));
  win.SetVisible(win.label(label), true);
  // Hiding the parent also hides its visible label, leaving the unfilled black window surface.
  win.SetVisible(win.panel(parent), false);
  win.Compose(frame);
  EXPECT_EQ(frame.At(11, 11), Rgb(0, 0, 0)) << "the window's own surface shows, without the label";
}

TEST_F(WindowModel, LabelOfALowerPanelIsCoveredByAHigherPanel) {
  const int32_t parent = Add(0, 0, 120, 60, Rgb(0, 0, 200));
  win.AddLabel(MakeLabel(parent, true, "W"));
  // A later panel covers the lower panel's label at (15, 15). At (85, 30), the label's black
  // background still shows.
  Add(0, 0, 30, 30, Rgb(7, 7, 7));
  win.Compose(frame);
  EXPECT_EQ(frame.At(15, 15), Rgb(7, 7, 7));
  EXPECT_EQ(frame.At(85, 30), Rgb(0, 0, 0));
}

TEST_F(WindowModel, WindowLabelsLieBeneathEveryPanel) {
  // A parent of -1 makes this a window label, drawn beneath every panel.
  Label l = MakeLabel(-1, true, "7");
  win.AddLabel(l);
  Add(0, 0, 20, 20, Rgb(5, 5, 5));
  win.Compose(frame);
  EXPECT_EQ(frame.At(12, 12), Rgb(5, 5, 5));
  EXPECT_EQ(frame.At(85, 30), Rgb(0, 0, 0));
}

TEST_F(WindowModel, PrintingTheSameTextTwiceChangesNothing) {
  Surface target(200, 50, Rgb(10, 20, 30));
  // The same text is printed twice at the same place. Because printing is hard-edged, nothing
  // blends or builds up on the second pass.
  win.Print(target, Rgb(250, 250, 200), FontSpec{13, false}, 10.4, 5.6, " 17");
  const Surface once = target;
  win.Print(target, Rgb(250, 250, 200), FontSpec{13, false}, 10.4, 5.6, " 17");
  EXPECT_EQ(target.pixels, once.pixels);
  int lit = 0;
  for (uint32_t p : once.pixels) {
    EXPECT_TRUE(p == Rgb(10, 20, 30) || p == Rgb(250, 250, 200)) << "printing is hard-edged";
    lit += p == Rgb(250, 250, 200);
  }
  EXPECT_GT(lit, 10);
}

TEST_F(WindowModel, PrintRoundsToTheNearestPixel) {
  Surface a(100, 40, 0), b(100, 40, 0);
  // Coordinates (10.6, 5.4) must round to (11, 5), the position used for `b`.
  win.Print(a, Rgb(255, 255, 255), FontSpec{13, false}, 10.6, 5.4, "8");
  win.Print(b, Rgb(255, 255, 255), FontSpec{13, false}, 11.0, 5.0, "8");
  EXPECT_EQ(a.pixels, b.pixels);
}

TEST_F(WindowModel, TimersTickInTimeOrderAndANonzeroIntervalRestartsTheCount) {
  // With now at 0, an interval of 50 makes timer 0 due at 50. NextDue(t) gives the lowest-numbered
  // timer due by t, or -1 if none is.
  win.SetNow(0);
  win.SetInterval(0, 50);
  win.SetInterval(2, 100);
  EXPECT_EQ(win.NextDue(49), -1);
  EXPECT_EQ(win.NextDue(50), 0);
  win.SetNow(50);
  // After a tick at 50, timer 0 is due at 100, tying with timer 2.
  win.Ticked(0, 50);
  EXPECT_EQ(win.timer(0).due, 100);
  EXPECT_EQ(win.NextDue(100), 0) << "on a tie the lower timer comes first";
  win.SetNow(70);
  // With now at 70, a nonzero interval restarts the count: 70 + 50 = 120.
  win.SetInterval(0, 50);
  EXPECT_EQ(win.timer(0).due, 120);
  // An interval of 0 stops timer 0, so only timer 2 is due by 1000.
  win.SetInterval(0, 0);
  EXPECT_EQ(win.NextDue(1000), 2);
}

TEST_F(WindowModel, ALateTimerDoesNotCatchUp) {
  win.SetInterval(1, 50);
  // The next due time counts from the tick at 400, giving 450, rather than replaying the missed
  // ticks.
  win.Ticked(1, 400);
  EXPECT_EQ(win.timer(1).due, 450);
}

TEST_F(WindowModel, PresentingAndLabelChangesMarkTheFrameDirty) {
  const int32_t parent = Add(0, 0, 120, 60, Rgb(0, 0, 200));
  const int32_t label = win.AddLabel(MakeLabel(parent, true, "W"));
  win.ClearDirty();
  // Giving the label its current text leaves the frame clean; only different text marks it dirty.
  win.SetText(win.label(label), "W");
  EXPECT_FALSE(win.dirty()) << "the same text changes nothing";
  win.SetText(win.label(label), "X");
  EXPECT_TRUE(win.dirty());
  win.ClearDirty();
  // Present marks the frame dirty even though nothing else changed.
  win.Present();
  EXPECT_TRUE(win.dirty());
}

}  // namespace
}  // namespace vorlix
