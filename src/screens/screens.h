// Program start, key recording, the title and menu screen, and the result screen.
#pragma once
#include "game.h"

namespace vorlix {

void Form_Load(Game& g);
void Form_KeyDown(Game& g, int16_t keyCode);
void Form_KeyUp(Game& g, int16_t keyCode);
// The window lost the keyboard: no key is held any more.
void Form_LostFocus(Game& g);
// After a tick: every key pressed before it has now been seen, and the ones already let go are
// released.
void ReleaseTappedKeys(Game& g);

void Timer3_Timer(Game& g);
void DrawStageRing(Game& g);
// Escape from a game or a result: empty captions, the stage ring, the menu shown and ticking.
void ReturnToMenu(Game& g);

void Timer2_Timer(Game& g);

}  // namespace vorlix
