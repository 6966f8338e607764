// The invariants of the state record: value ranges, the codes each mode allows on the board, the
// holes, the ring map and the option table.
#include "invariants.h"

#include <sstream>

#include "driver.h"

namespace vorlix::soak {
namespace {

bool AllowedSolo(int32_t v) { return v == kWall || (v >= 21 && v <= 27) || v == kHole1 || v == kEmpty || v == kGoal; }

bool AllowedDuel(int32_t v) {
  const int32_t colour = v % 10;
  return (v >= 0 && v < 40 && colour <= 7) || v == kHole0 || v == kHole1 || v == kEmpty;
}

bool CanonicalRowMap(const GameState& s) {
  for (int32_t k = 0; k <= 33; ++k)
    if (s.rowMap[k] != ((k + 15) % 16) + 1) return false;
  return true;
}

bool AllZero(const GameState& s) {
  for (const auto v : s.rowMap)
    if (v != 0) return false;
  for (const auto& row : s.board)
    for (const auto v : row)
      if (v != 0) return false;
  return true;
}

// Collects the first broken rule with the values that broke it.
class Findings {
 public:
  template <typename... Parts>
  void Fail(const Parts&... parts) {
    if (!first_.empty()) return;
    std::ostringstream out;
    (out << ... << parts);
    first_ = out.str();
  }
  bool Range(const char* name, int64_t v, int64_t lo, int64_t hi) {
    if (v >= lo && v <= hi) return true;
    Fail(name, " = ", v, ", outside ", lo, "..", hi);
    return false;
  }
  const std::string& first() const { return first_; }

 private:
  std::string first_;
};

struct OptionRange {
  int16_t min, max;  // max: the first value not allowed
};
constexpr OptionRange kOptions[7] = {{0, 0}, {0, 3}, {0, 3}, {1, 21}, {16, 40}, {1, 9}, {1, 10}};

}  // namespace

std::string CheckInvariants(const Game& g, Memory& memory) {
  const GameState& s = g.s;
  Findings f;
  const bool running = g.win.timer(Timer1).interval > 0;

  // The game state and the counters of the ring and the scroll.
  const int32_t state = s.gameState;
  if (!((state >= 0 && state <= 5) || (state >= 7 && state <= 9) || state == 99)) f.Fail("gameState = ", state);
  f.Range("ringTop", s.ringTop, 0, 16);
  f.Range("scrollPos", s.scrollPos, 0, 40);
  f.Range("scrollStep", s.scrollStep, 0, 1);
  f.Range("scrollDelay", s.scrollDelay, 0, 8);
  f.Range("scrollCount", s.scrollCount, 0, s.scrollDelay + 1);
  f.Range("slideStep", s.slideStep, 0, 20);
  f.Range("curPlayer", s.curPlayer, 0, 3);
  f.Range("firstPlayer", s.firstPlayer, 0, 1);
  f.Range("bingoX", s.bingoX, 0, 4);
  f.Range("bingoDir", s.bingoDir, -1, 1);
  f.Range("phase(2)", s.phase[2], 0, 0);
  for (int32_t p = 0; p <= 1; ++p) {
    f.Range("phase(p)", s.phase[p], 0, 3);
    f.Range("posX(2+p)", s.posX[2 + p], -1, 1);
    f.Range("posY(2+p)", s.posY[2 + p], -1, 1);
    f.Range("posY(5+p)", s.posY[5 + p], 0, 8);
    f.Range("score(p)", s.score[p], 0, INT32_MAX);
    if (s.slideX[p] % 20 != 0 || s.slideY[p] % 20 != 0) f.Fail("slide of player ", p, " not a multiple of 20");
    f.Range("slideX(p)", s.slideX[p], -40, 40);
    f.Range("slideY(p)", s.slideY[p], -40, 40);
  }
  for (int32_t i = 0; i < 17; ++i) f.Range("matchDir(i)", s.matchDir[i], 0, 1);

  // The options keep to the ranges of their table, and the table itself never changes.
  for (int32_t n = 1; n <= 6; ++n) {
    if (s.optMin[n] != kOptions[n].min || s.optMax[n] != kOptions[n].max)
      f.Fail("option ", n, " range changed to ", s.optMin[n], "..", s.optMax[n]);
    if (s.optValue[n] < s.optMin[n] || s.optValue[n] >= s.optMax[n]) f.Fail("optValue(", n, ") = ", s.optValue[n]);
  }
  f.Range("menuCursor", s.menuCursor, 1, 6);
  f.Range("bonusState", s.bonusState, 0, 9);
  if (s.bonusState != 0 && s.bonusState != 9) f.Fail("bonusState = ", s.bonusState);
  for (int32_t i = 0; i < 26; ++i) {
    const int16_t v = s.stageClear[i];
    if (v != 0 && !(v == 9 && i >= 1 && i <= 20)) f.Fail("stageClear(", i, ") = ", v);
  }
  for (int32_t k = 0; k < 256; ++k)
    if (s.keyState[k] > 1) f.Fail("keyState(", k, ") = ", static_cast<int>(s.keyState[k]));
  for (int32_t i = 0; i <= 15; ++i) f.Range("tileOrder(i)", g.tileOrder[i], 0, 15);

  // A running game fixes the mode of the board until the next one starts; the menu may change
  // option 1 meanwhile, so the board is judged by the mode it was built for.
  if (running) {
    memory.boardSet = true;
    memory.boardMode = s.optValue[1];
  }
  if (!memory.boardSet) {
    if (!AllZero(s)) f.Fail("board or rowMap written before any game");
    return f.first();
  }
  if (!CanonicalRowMap(s)) f.Fail("rowMap changed");
  f.Range("colourCount", s.colourCount, 1, 8);
  f.Range("blockCount", s.blockCount, 16, 39);
  const bool solo = memory.boardMode == kModeSolo;
  for (int32_t r = 1; r <= 16; ++r) {
    for (int32_t c = 0; c <= 4; ++c) {
      const int16_t v = s.board[r][c];
      if (!(solo ? AllowedSolo(v) : AllowedDuel(v))) f.Fail("board(", r, ", ", c, ") = ", v, " in mode ", memory.boardMode);
    }
  }
  if (!running || !f.first().empty()) return f.first();

  // While a game runs: each active player's hole is on the board exactly once, where the player's
  // position (and, during a move, the move) says it is.
  for (int32_t p = s.firstPlayer; p <= 1; ++p) {
    int32_t holes = 0;
    for (int32_t r = 1; r <= 16; ++r)
      for (int32_t c = 0; c <= 4; ++c) holes += s.board[r][c] == HoleOf(p) ? 1 : 0;
    if (holes != 1) f.Fail("hole of player ", p, " on the board ", holes, " times");
    if (!f.Range("posX(p)", s.posX[p], 0, 4) || !f.Range("posY(p)", s.posY[p], 1, 8)) break;
    int32_t x = s.posX[p], y = s.posY[p];
    if (s.phase[p] != 0) {
      x += s.posX[2 + p];
      y += s.posY[2 + p];
      if (!f.Range("hole target column", x, 0, 4) || !f.Range("hole target row", y, 1, 8)) break;
    }
    const int32_t index = 8 * p + s.ringTop + y;
    if (!f.Range("rowMap index", index, 0, 32)) break;
    if (s.board[s.rowMap[index]][x] != HoleOf(p))
      f.Fail("player ", p, " in phase ", s.phase[p], ": no hole at column ", x, ", window row ", y);
  }
  if (solo && s.firstPlayer != 1) f.Fail("firstPlayer = ", s.firstPlayer, " in the single-player mode");
  return f.first();
}

}  // namespace vorlix::soak
