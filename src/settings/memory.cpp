// The saved settings and progress where they meet the game: restored after Form_Load, and kept up to
// date from what the game does.
#include "memory.h"

#include "screens.h"

namespace vorlix::settings {

void Memory::Restore(Game& g) const {
  bool any = false;
  for (int stage = 1; stage <= 20; ++stage)
    if (progress_.cleared[stage]) {
      g.s.stageClear[stage] = 9;
      any = true;
    }
  // The ring as the menu shows it after a game; DrawStageRing with nothing cleared would print
  // nothing, but it is not called at all then, so a start without progress is today's.
  if (any) DrawStageRing(g);
  for (int line = 1; line <= 6; ++line)
    if (settings_.menu[line]) g.s.optValue[line] = *settings_.menu[line];
}

void Memory::Watch(const Game& g, int wells, int level) {
  const bool playing = g.win.timer(Timer1).interval != 0;
  if (playing && !playing_) {
    for (int line = 1; line <= 6; ++line) settings_.menu[line] = g.s.optValue[line];
    settings_.computer = wells;
    settings_.level = level;
    store_.Save(settings_);
  }
  playing_ = playing;
  bool cleared = false;
  for (int stage = 1; stage <= 20; ++stage)
    if (g.s.stageClear[stage] == 9 && !progress_.cleared[stage]) progress_.cleared[stage] = cleared = true;
  if (cleared) store_.Save(progress_);
}

}  // namespace vorlix::settings
