// The play engine: the play tick, hole moves and slides, matching, locking, bingo, scrolling and
// the end of a game.
#pragma once
#include "game.h"

namespace vorlix {

void Timer1_Timer(Game& g);

// Player steps, one per tick by phase.
void IdleStep(Game& g, int32_t p);
void SlidingStep(Game& g, int32_t p);
void SettlingStep(Game& g, int32_t p);
void BreakingStep(Game& g, int32_t p);
// Redraws cell (c, r) of player curPlayer's well, without presenting.
void DrawCell(Game& g, int16_t c, int16_t r);

int16_t Lock(const Game& g, int16_t v);
int16_t Unlock(const Game& g, int16_t w);
void CheckBingo(Game& g, int16_t p, int16_t k);

void ScrollDuel(Game& g);
void ScrollSolo(Game& g);
void DrawTopRows(Game& g);
void ScrollFeeds(Game& g);

}  // namespace vorlix
