// Bringing a game into its starting condition: reset, board clear, board builders, board
// drawing and the start of a game.
#pragma once
#include "game.h"

namespace vorlix {

void ResetGame(Game& g);
void ClearBoard(Game& g);
void DrawBoards(Game& g);
void LoadStage(Game& g);
void MakeDuelBoard(Game& g);
void StartGame(Game& g);

}  // namespace vorlix
