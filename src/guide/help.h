// The help over any screen: what the mode asks, drawn with the tiles of the sheet in use, each
// player's keys as this keyboard labels them, and where to find more (the demos, the keys screen).
//
//   Help help;
//   help.Open(scene.mode);                     // on the page of the mode the menu shows
//   help.Press(HelpKey::Right);                // the next mode's page; Close / Toggle close it
//   help.Draw(shown, text, work(g).surface, scene);
//
// Rules:
// - One page for each mode (VORLIX, WALL, BINGO); Left and Right turn them, F1, Escape, Space and
//   Enter close the help. The front end decides which keys reach it and pauses a game while it shows.
// - Drawn over a copy of the frame, dimmed to a quarter as every guide is; the tiles are copied
//   from `sheet` unchanged, so they look as they do in the wells.
#pragma once
#include "hints.h"
#include "surface.h"
#include "text.h"

namespace vorlix::guide {

enum class HelpKey : uint8_t { Left, Right, Close, Other };

class Help {
 public:
  void Open(int16_t mode);
  void Close() { open_ = false; }
  bool open() const { return open_; }
  int page() const { return page_; }
  // True while the help stays open.
  bool Press(HelpKey key);
  void Draw(Surface& frame, const TextRenderer& text, const Surface& sheet, const Scene& scene) const;

 private:
  bool open_ = false;
  int page_ = 0;
};

}  // namespace vorlix::guide
