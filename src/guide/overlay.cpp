// Drawing over a copy of the game's frame: dimming, hard-edged text, the footer, the markers and
// the pause screen.
#include "overlay.h"

#include <algorithm>

namespace vorlix::guide {

// Clips the rectangle to the frame first, so a band partly off the frame dims only its visible
// part and one wholly off it dims nothing. For example, {500, 340, 100, 19} on the 559-wide frame
// stops at x = 559.
void Dim(Surface& frame, Rect r) {
  const int32_t x0 = std::max(0, r.x), x1 = std::min(frame.width, r.x + r.width);
  const int32_t y0 = std::max(0, r.y), y1 = std::min(frame.height, r.y + r.height);
  for (int32_t y = y0; y < y1; ++y) {
    uint32_t* row = frame.Row(y);
    for (int32_t x = x0; x < x1; ++x) row[x] = Dimmed(row[x]);
  }
}

// Any nonzero coverage sets the pixel to `colour` outright, with no blending, which keeps text
// hard-edged. Pixels off the frame are skipped, but the full mask width is still returned so the
// caller's x keeps advancing.
int32_t DrawText(Surface& frame, const TextRenderer& text, FontSpec font, uint32_t colour, int32_t x, int32_t y,
                 const std::string& s) {
  const TextMask mask = text.Render(font, s, false);
  for (int32_t j = 0; j < mask.height; ++j)
    for (int32_t i = 0; i < mask.width; ++i)
      if (mask.coverage[static_cast<size_t>(j) * mask.width + i] && frame.Contains(x + i, y + j)) frame.At(x + i, y + j) = colour;
  return mask.width;
}

// Renders with the same arguments as DrawText, so a measured width matches the width DrawText
// later returns.
int32_t TextWidth(const TextRenderer& text, FontSpec font, const std::string& s) { return text.Render(font, s, false).width; }

// Each part is rendered twice: once to measure the whole line, once to draw it. For example, a
// 201-wide line centred on 279 starts at x = 279 - 100 = 179.
void DrawCentred(Surface& frame, const TextRenderer& text, int32_t centre, int32_t y, const std::vector<Part>& parts) {
  int32_t width = 0;
  for (const Part& p : parts) width += TextWidth(text, p.font, p.words);
  int32_t x = centre - width / 2;
  for (const Part& p : parts) x += DrawText(frame, text, p.font, p.colour, x, y, p.words);
}

// The band is dimmed before the text is drawn; in the other order the text itself would be dimmed.
void DrawFooter(Surface& frame, const TextRenderer& text, const std::vector<Part>& parts) {
  Dim(frame, kFooter);
  DrawCentred(frame, text, kFooter.x + kFooter.width / 2, kFooter.y + 2, parts);
}

// `well` indexes kMarkers unchecked, so it must be 0 or 1.
void DrawMarker(Surface& frame, const TextRenderer& text, int well, const std::string& words, uint32_t colour) {
  const Rect r = kMarkers[static_cast<size_t>(well)];
  Dim(frame, r);
  DrawCentred(frame, text, r.x + r.width / 2, r.y + 3, {{words, colour, kSmallBold}});
}

void DrawPaused(Surface& frame, const TextRenderer& text, const std::string& resume) {
  Dim(frame, {0, 0, frame.width, frame.height});
  DrawCentred(frame, text, frame.width / 2, 140, {{"PAUSED", kTitle, kLarge}});
  DrawCentred(frame, text, frame.width / 2, 175, {{resume, kKey, kSmallBold}});
}

// Fill replaces every pixel, so nothing of the frame shows through; lines follow the heading 22
// rows apart, starting at y = 160.
void DrawWaiting(Surface& frame, const TextRenderer& text, const std::string& heading,
                 const std::vector<std::vector<Part>>& lines) {
  frame.Fill(kWaitingGround);
  DrawCentred(frame, text, frame.width / 2, 110, {{heading, kTitle, kLarge}});
  int32_t y = 160;
  for (const auto& line : lines) {
    DrawCentred(frame, text, frame.width / 2, y, line);
    y += 22;
  }
}

}  // namespace vorlix::guide
