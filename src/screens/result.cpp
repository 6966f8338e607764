// The result screen: captions, win counters and cleared stages on the first tick, then the bingo
// animation and the keys for the next game or the menu.
#include "screens.h"
#include "setup.h"

namespace vorlix {
namespace {

constexpr uint32_t kWinnerColour = Rgb(0, 255, 255);
constexpr uint32_t kLoserColour = Rgb(255, 0, 0);
constexpr uint32_t kClearColour = Rgb(0, 255, 0);
constexpr uint32_t kDrawColour = Rgb(255, 255, 128);

void Caption(Game& g, int32_t well, const char* text, uint32_t colour) {
  g.win.SetColour(Label3(g, well), colour);
  g.win.SetText(Label3(g, well), text);
  g.win.SetVisible(Label3(g, well), true);
}

void ShowScores(Game& g) {
  g.win.SetText(Label6(g, 0), Decimal(g.s.score[0]));
  g.win.SetText(Label6(g, 1), Decimal(g.s.score[1]));
}

// First tick: shows the result and returns the winner, or 3 after a draw.
int16_t ShowResult(Game& g) {
  GameState& s = g.s;
  const int32_t code = s.gameState;
  const bool solo = s.optValue[1] == kModeSolo;
  switch (code) {
    case 1: case 4: case 7:
      s.bingoX = 0;
      if (!solo) {
        Caption(g, 0, code == 4 ? "Bingo" : "W I N", kWinnerColour);
        Caption(g, 1, code == 7 ? "GIVE UP" : "LOSER", kLoserColour);
        s.score[0] += 1;
        ShowScores(g);
      } else {
        Caption(g, 1, code == 7 ? "GIVE UP" : "GAME OVER", kLoserColour);
      }
      return 0;
    case 2: case 5: case 8:
      if (!solo) {
        Caption(g, 0, code == 8 ? "GIVE UP" : "LOSER", kLoserColour);
        Caption(g, 1, code == 5 ? "Bingo" : "W I N", kWinnerColour);
        s.score[1] += 1;
        ShowScores(g);
      } else if (code == 5) {
        Caption(g, 1, "CLEAR!", kClearColour);
        s.stageClear[s.optValue[3]] = 9;
        s.optValue[3] = s.optValue[3] < 20 ? static_cast<int16_t>(s.optValue[3] + 1) : int16_t{1};
        g.win.SetText(Label5(g, 2), Decimal(s.optValue[3]));
      }
      return 1;
    default:
      s.bingoX = 0;
      Caption(g, 0, "DRAW", kDrawColour);
      Caption(g, 1, "DRAW", kDrawColour);
      return 3;
  }
}

void AnimateBingo(Game& g) {
  GameState& s = g.s;
  const int16_t w = s.curPlayer;
  // A ring turn on the bingo's own tick left both counters at 1 and moved the row one window row down.
  const int32_t fixUp = (s.scrollCount == 1 && s.scrollPos == 1) ? 1 : 0;
  const int32_t y = (s.posY[w + 5] + fixUp) * 40 + s.scrollPos;
  Surface& well = feed(g, w).surface;
  for (int32_t c = 0; c <= 4; ++c) TileCopy(well, {40 * c, y, kTile, kTile}, work(g).surface, {0, 80 * w + 40, kTile, kTile});
  TileCopy(well, {40 * s.bingoX, y, kTile, kTile}, work(g).surface, {40 * w + 160, 160, kTile, kTile});
  g.win.Present();
  if (s.bingoX <= 0) s.bingoDir = 1;
  if (s.bingoX > 3) s.bingoDir = -1;
  s.bingoX = static_cast<int16_t>(s.bingoX + s.bingoDir);
}

}  // namespace

void Timer2_Timer(Game& g) {
  GameState& s = g.s;
  if (s.gameState != 99) {
    const int16_t winner = ShowResult(g);
    s.gameState = 99;
    s.curPlayer = winner;
    if (winner != 3) {
      s.bingoX = 0;
      s.bingoDir = 1;
    }
    return;
  }
  if (Label3(g, 0).text == "Bingo" || Label3(g, 1).text == "Bingo") AnimateBingo(g);
  if (s.keyState[vk::Space]) StartGame(g);
  if (s.keyState[vk::Escape]) ReturnToMenu(g);
}

}  // namespace vorlix
