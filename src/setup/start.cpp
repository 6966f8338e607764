// The board builders and StartGame: a stage read from its map, or a random mirrored board.
#include "setup.h"

namespace vorlix {
namespace {

int16_t StageDigitCode(char digit) {
  switch (digit) {
    case '0': return kEmpty;
    case '8': return kGoal;
    case '9': return kWall;
    default: return static_cast<int16_t>(20 + (digit - '0'));
  }
}

}  // namespace

void LoadStage(Game& g) {
  GameState& s = g.s;
  ClearBoard(g);
  const std::string& map = s.stageMap[s.optValue[3]];
  for (int32_t i = 0; i <= 15; ++i)
    for (int32_t c = 1; c <= 5; ++c) s.board[i + 1][c - 1] = StageDigitCode(map[6 * i + c - 1]);
  s.posX[1] = 2;
  s.posY[1] = 4;
  s.board[s.posY[1] + 8][2] = kHole1;
}

void MakeDuelBoard(Game& g) {
  GameState& s = g.s;
  SeedFromClock(g);
  ClearBoard(g);
  int16_t colour = 0;
  for (int32_t i = 1; i <= s.blockCount; ++i) {
    const float r = g.rng.Next();
    // The bound is 39 - i, one short of the empty slots, so the last empty slot in scan order is
    // never chosen before the last draw; the product is formed in single precision.
    const float product = static_cast<float>(39 - i) * r;
    const int32_t t = 1 + static_cast<int32_t>(product);
    int32_t emptySeen = 0;
    for (int32_t slot = 0; slot <= 39; ++slot) {
      const int32_t row = 1 + slot / 5, col = slot % 5;
      if (s.board[row][col] != kEmpty) continue;
      if (++emptySeen == t) {
        s.board[row][col] = colour;
        s.board[9 + slot / 5][4 - col] = static_cast<int16_t>(colour + 20);
        break;
      }
    }
    colour = colour < s.colourCount - 1 ? static_cast<int16_t>(colour + 1) : int16_t{0};
  }
  for (int32_t c = 0; c <= 4; ++c) {
    for (int32_t r = 1; r <= 8; ++r) {
      if ((r + c) % 2 != 0 || s.board[r][c] >= 40) continue;
      s.board[r][c] = static_cast<int16_t>(s.board[r][c] + 20);
      s.board[r + 8][4 - c] = static_cast<int16_t>(s.board[r + 8][4 - c] - 20);
    }
  }
}

void StartGame(Game& g) {
  GameState& s = g.s;
  Window& w = g.win;
  ResetGame(g);
  if (s.optValue[1] == kModeSolo) {
    w.SetText(Label1(g), "VORLIX");
    s.firstPlayer = 1;
    w.SetVisible(feed(g, 0), false);
    w.SetVisible(Label6(g, 0), false);
    w.SetVisible(Picture2(g), true);
    w.SetText(Label6(g, 1), Decimal(s.optValue[3]));
    s.scrollDelay = 2;
    LoadStage(g);
  } else {
    s.firstPlayer = 0;
    w.SetVisible(feed(g, 0), true);
    w.SetVisible(Label6(g, 0), true);
    w.SetVisible(Picture2(g), false);
    w.SetText(Label1(g), s.optValue[1] == kModeWall ? "WALL" : "BINGO");
    MakeDuelBoard(g);
  }
  DrawBoards(g);
  w.SetVisible(menu(g, 0), false);
  w.SetVisible(menu(g, 1), false);
  w.SetVisible(titl(g), false);
  w.SetInterval(Timer3, 0);
  w.SetInterval(Timer2, 0);
  w.SetInterval(Timer1, 50);
}

}  // namespace vorlix
