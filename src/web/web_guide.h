// The desktop's guide in the page: the help (on a first visit, and F1), the footer's key line, the
// markers over the wells and the pause picture, drawn by src/guide over a copy of the game's frame.
//
//   PageGuide guide;
//   if (firstVisit) guide.OpenHelp(scene);
//   switch (guide.Key("F1", true, false, scene, paused)) { case PageGuide::Took::Pause: ... }
//   guide.Draw(frame, shown, *g.text, work(g).surface, scene, paused);
//
// Rules, as on the desktop:
// - F1 opens the help on any screen; over a game it pauses it (the page stops its clock). While the
//   help shows it takes every key: Left and Right turn its pages, F1, Escape, Space and Enter close
//   it, and a game it paused stays paused.
// - A paused game takes every key but M (the page's own); Pause, Space and Enter resume it.
// - The frame itself is never drawn into: the page's canvas shows a copy with the guide over it.
#pragma once
#include <string_view>

#include "help.h"
#include "hints.h"
#include "surface.h"
#include "text.h"

namespace vorlix::web {

class PageGuide {
 public:
  enum class Took : uint8_t { No, Yes, Pause, Resume };
  // A browser key (KeyboardEvent.code) pressed or let go.
  Took Key(std::string_view code, bool down, bool repeat, const guide::Scene& scene, bool paused);
  void OpenHelp(const guide::Scene& scene) { help_.Open(scene.mode); }
  bool helpOpen() const { return help_.open(); }
  void Draw(const Surface& frame, Surface& shown, const TextRenderer& text, const Surface& sheet, const guide::Scene& scene,
            bool paused) const;

 private:
  guide::Help help_;
};

}  // namespace vorlix::web
