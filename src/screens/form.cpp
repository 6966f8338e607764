// Program start and key recording.
#include "screens.h"
#include "tables.h"

namespace vorlix {

void Form_Load(Game& g) {
  GameState& s = g.s;
  SeedFromClock(g);
  InitTables(s);
  for (int i = 0; i <= 15; ++i) g.tileOrder[i] = 0;
  // 0 is both the free mark and the first value placed: placing it changes nothing, and its
  // entry goes to whichever later value probes it first.
  for (int16_t i = 0; i <= 15; ++i) {
    int32_t slot = static_cast<int32_t>(g.rng.Next() * 16.0f);
    while (g.tileOrder[slot] != 0) slot = (slot + 1) % 16;
    g.tileOrder[slot] = i;
  }
  WholeSheetCopy(typ(g, 2), work(g));
  const auto place = [](int32_t k) { return Rect{40 * (k % 8), 80 * (k / 8), kTile, kTile}; };
  for (int32_t i = 0; i <= 15; ++i) TileCopy(typ(g, 2).surface, place(i), work(g).surface, place(g.tileOrder[i]));
  s.menuCursor = 1;
  g.win.SetInterval(Timer1, 0);
  g.win.SetInterval(Timer3, 100);
}

void Form_KeyDown(Game& g, int16_t keyCode) {
  if (keyCode < 0 || keyCode >= 256) return;
  // Only a fresh press waits to be seen: the repeats of a key held across ticks change nothing,
  // so its release still takes effect at once.
  if (!g.s.keyState[keyCode]) g.keyUnread[keyCode] = 1;
  g.keyLetGo[keyCode] = 0;
  g.s.keyState[keyCode] = 1;
}

void Form_KeyUp(Game& g, int16_t keyCode) {
  if (keyCode < 0 || keyCode >= 256) return;
  // Every screen reads keyState on its tick only, so a press let go before any tick ran would
  // never act: it stays held until the next tick has run (ReleaseTappedKeys).
  if (g.keyUnread[keyCode]) g.keyLetGo[keyCode] = 1;
  else g.s.keyState[keyCode] = 0;
}

void Form_LostFocus(Game& g) {
  g.s.keyState.fill(0);
  g.keyUnread.fill(0);
  g.keyLetGo.fill(0);
}

void ReleaseTappedKeys(Game& g) {
  for (int k = 0; k < 256; ++k) {
    if (g.keyLetGo[k]) g.s.keyState[k] = 0;
    g.keyLetGo[k] = 0;
    g.keyUnread[k] = 0;
  }
}

}  // namespace vorlix
