// The places and the drawing of everything the desktop front end lays over the game's frame: the
// footer line, the markers over the wells, the pause and waiting screens.
//
//   Surface shown = frame;                             // a copy: the frame stays the game's own
//   DrawFooter(shown, text, "Space starts");           // the bottom band, dimmed, with a line
//   DrawMarker(shown, text, 1, "CPU 3");               // over the right-hand well
//   DrawPaused(shown, text, "Pause or Space resumes");
//
// Rules:
// - Everything is drawn into a copy of the composed frame, never into the game's panels, so the
//   game's frames (and vorlix-script's) stay what they are.
// - Behind text the frame is dimmed to a quarter (each channel >> 2, at most 63), and text is
//   hard-edged in one of the kText colours, all of luminance 0.80 or more: every line reads at a
//   contrast of at least (0.80 + 0.05) / (0.050 + 0.05) = 8.5 : 1 whatever the frame shows. A
//   pixel inside a band is therefore either the frame's own dimmed or one of those colours, which
//   is what the window tests check.
// - The bands are fixed: the footer is the frame's bottom 19 rows, a marker a 100 x 20 box over a
//   well's top edge, so that a test knows where to look and nothing else of the frame is touched.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "surface.h"
#include "text.h"
#include "tile_copy.h"

namespace vorlix::guide {

constexpr int32_t kFrameWidth = 559, kFrameHeight = 359;
constexpr Rect kFooter{0, 340, kFrameWidth, 19};
// Over the left well (x 40..239) at its left end, over the right one (x 320..519) at its right end:
// clear of the mode's name between them.
constexpr std::array<Rect, 2> kMarkers{Rect{40, 12, 100, 20}, Rect{420, 12, 100, 20}};

// The colours of text over the dimmed frame.
constexpr uint32_t kText = Rgb(235, 235, 235);     // ordinary lines
constexpr uint32_t kKey = Rgb(255, 255, 140);      // key names and what to press
constexpr uint32_t kNotice = Rgb(140, 255, 170);   // a change just now: the keyboard takes over
constexpr uint32_t kTitle = Rgb(255, 235, 170);    // headings
constexpr std::array<uint32_t, 4> kTextColours{kText, kKey, kNotice, kTitle};

constexpr FontSpec kSmall{13, false}, kSmallBold{13, true}, kLarge{21, true}, kHeading{19, true};

// Each channel >> 2 in a rectangle of the frame (clipped to it).
void Dim(Surface& frame, Rect r);
inline uint32_t Dimmed(uint32_t p) { return (p >> 2) & 0x3F3F3F; }

// Draws hard-edged text with its top-left corner at (x, y); returns its width.
int32_t DrawText(Surface& frame, const TextRenderer& text, FontSpec font, uint32_t colour, int32_t x, int32_t y,
                 const std::string& s);
int32_t TextWidth(const TextRenderer& text, FontSpec font, const std::string& s);
// A line of parts in turn, each in its colour, centred on x = centre.
struct Part {
  std::string words;
  uint32_t colour = kText;
  FontSpec font = kSmall;
};
void DrawCentred(Surface& frame, const TextRenderer& text, int32_t centre, int32_t y, const std::vector<Part>& parts);

// The footer band dimmed, with `parts` centred in it.
void DrawFooter(Surface& frame, const TextRenderer& text, const std::vector<Part>& parts);
// A marker box over well 0 (left) or 1 (right), dimmed, with `words` centred in it.
void DrawMarker(Surface& frame, const TextRenderer& text, int well, const std::string& words, uint32_t colour = kKey);
// The whole frame dimmed, "PAUSED" and how to go on.
void DrawPaused(Surface& frame, const TextRenderer& text, const std::string& resume);
// A screen of its own over the whole frame (nothing of the frame shows through): a heading and
// lines of parts, centred. The ground is kWaitingGround, darker than any dimmed frame.
constexpr uint32_t kWaitingGround = Rgb(14, 18, 26);
void DrawWaiting(Surface& frame, const TextRenderer& text, const std::string& heading,
                 const std::vector<std::vector<Part>>& lines);

}  // namespace vorlix::guide
