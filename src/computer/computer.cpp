// The computer's choice of move: a look-ahead over its own hole's moves on the model of its well,
// scored by what the game rewards (locks, freed blocks, bingo rows, a high hole with room to climb),
// and the key presses that carry the move out on the play ticks.
#include "computer.h"

#include <algorithm>

namespace vorlix::computer {
namespace {

constexpr double kWin = 100000.0;

// The weights of a position, found by playing the levels against each other in vorlix-arena.
// How bad a hole in window row r is (row 8 is out), for the hole itself and for the highest row
// it can reach.
constexpr double kHoleRow[9] = {0, 0, 0, 1, 3, 7, 16, 35, 80};
constexpr double kHoleWeight = 0.3, kReachWeight = 0.5;
constexpr double kOwnLock = 3.0, kNearTwin = 0.4;
constexpr double kTheirLockAbove = 1.5, kTheirLockBelow = 0.4;
// By the number of own locks in a row free of the opponent's: BINGO rows in the making, and in
// WALL rows of locks near the bottom that will enter the opponent's well as walls.
constexpr double kBingoRow[6] = {0, 0, 2, 8, 24, 0};
constexpr double kWallRow[6] = {0, 0, 1.5, 4.5, 12, 27};
constexpr Key kAllKeys[4] = {kKeyLeft, kKeyRight, kKeyUp, kKeyDown};
constexpr Key kOpposite[4] = {kKeyRight, kKeyLeft, kKeyDown, kKeyUp};

// When the ring turns, as far as the window shows it: one scroll step every `speed` ticks, and the
// step after the one that reaches 40 pixels turns. The count within a step is not shown; the
// middle is assumed.
struct Clock {
  int firstTurn = 0;  // ticks from now to the first turn (1 = the next tick's scroll)
  int period = 80;
  int TurnsIn(int from, int to) const {  // turns in the scrolls of ticks from..to
    if (to < from || to < firstTurn) return 0;
    const int a = std::max(from, firstTurn);
    const int first = firstTurn + ((a - firstTurn + period - 1) / period) * period;
    return first > to ? 0 : 1 + (to - first) / period;
  }
};

Clock ClockOf(const View& v) {
  const int speed = std::max<int>(1, v.speed);
  Clock c;
  c.period = 40 * speed;
  const int steps = std::max(1, 41 - v.scrollPos);
  c.firstTurn = std::max(1, (steps - 1) * speed + (speed + 1) / 2);
  return c;
}

// The model cells of columns from..to in every row, as a bit mask.
constexpr uint64_t ColumnsMask(int from, int to) {
  uint64_t m = 0;
  for (int r = 0; r < kRows; ++r)
    for (int c = from; c <= to; ++c) m |= 1ull << (r * kColumns + c);
  return m;
}

struct Search {
  int p;
  int16_t mode;
  Clock clock;
  int reaction;

  // Cells the hole can reach, as a bit mask over model cells, moving through anything but the
  // opponent's locks within window rows 1..7.
  uint64_t Reach(const Well& w) const {
    uint64_t open = 0;
    for (int r = 0; r < kRows; ++r) {
      const int wr = r + w.turns;
      if (wr < 1 || wr > 7) continue;
      for (int c = 0; c < kColumns; ++c)
        if (!IsOpponentLocked(p, w.cells[r][c])) open |= 1ull << (r * kColumns + c);
    }
    // A step right must not wrap from column 4 into column 0 of the next row, nor left the other way.
    constexpr uint64_t kNotLeft = ColumnsMask(1, 4), kNotRight = ColumnsMask(0, 3);
    uint64_t seen = 1ull << (w.holeY * kColumns + w.holeX);
    for (;;) {
      uint64_t grow = seen | ((seen << 1) & kNotLeft) | ((seen >> 1) & kNotRight) | (seen << kColumns) |
                      (seen >> kColumns);
      grow &= open | seen;
      if (grow == seen) return seen;
      seen = grow;
    }
  }

  double Evaluate(const Well& w) const {
    double score = 0;
    const int holeRow = HoleRow(w);
    score -= kHoleWeight * kHoleRow[std::clamp(holeRow, 0, 8)];
    // Room to climb: the highest row the hole can reach.
    const uint64_t reach = Reach(w);
    int top = holeRow;
    for (int r = 0; r < kRows; ++r)
      if ((reach >> (r * kColumns)) & 0x1F) {
        top = r + w.turns;
        break;
      }
    score -= kReachWeight * kHoleRow[std::clamp(top + 1, 0, 8)];
    for (int r = 0; r < kRows; ++r) {
      const int wr = r + w.turns;
      if (wr < 1) continue;
      int own = 0, theirs = 0;
      for (int c = 0; c < kColumns; ++c) {
        const int16_t v = w.cells[r][c];
        if (IsOwnLocked(p, v)) ++own;
        else if (IsOpponentLocked(p, v)) ++theirs;
        else if (IsOwnFree(p, v)) {
          // A twin one step from being its neighbour is a match in the making.
          int near = 0;
          const auto twin = [&](int rr, int cc) {
            if (rr >= 0 && rr < kRows && cc >= 0 && cc < kColumns && w.cells[rr][cc] == v) ++near;
          };
          twin(r, c + 2), twin(r + 2, c), twin(r + 1, c + 1), twin(r + 1, c - 1);
          score += kNearTwin * near;
        }
      }
      score += kOwnLock * own;
      // The opponent's locks above the hole stand in its way; below it they are passing by.
      score -= (r <= w.holeY ? kTheirLockAbove : kTheirLockBelow) * theirs;
      if (mode == kModeBingo) {
        if (theirs == 0) score += kBingoRow[own];
      } else if (wr >= 5) {
        // Rows of locks about to pass into the opponent's well are walls its hole must climb.
        score += kWallRow[own];
      }
    }
    return score;
  }

  // The best value reachable from w in `depth` more moves, the first of which starts on tick `at`.
  double Best(const Well& w, int depth, int at, Key previous, bool previousMatched) const {
    double best = -kWin * 2;
    bool any = false;
    for (const Key k : kAllKeys) {
      if (previous != kNoKey && !previousMatched && k == kOpposite[previous]) continue;
      Well next = w;
      double value = 0;
      if (!Step(next, k, at, depth, value)) continue;
      any = true;
      best = std::max(best, value);
    }
    return any ? best : Evaluate(w);
  }

  // Plays key k on w from tick `at`; false when the hole cannot move that way. `value` is what the
  // move and the best continuation after it are worth.
  bool Step(Well& w, Key k, int at, int depth, double& value) const {
    const MoveTurns turns{static_cast<int8_t>(clock.TurnsIn(at, at + 3)),
                          static_cast<int8_t>(clock.TurnsIn(at + 4, at + 4))};
    const MoveResult r = ApplyMove(w, p, mode, k, turns);
    if (!r.made) return false;
    const int end = at + (r.locked > 0 ? 5 : 4);
    // The end of the move: its last tick's scroll may push the hole down before the out test.
    w.turns = static_cast<int8_t>(w.turns + clock.TurnsIn(r.locked > 0 ? end : at + 4, end));
    if (r.bingo) {
      value = kWin - at;  // sooner is better
      return true;
    }
    if (HoleRow(w) > 7) {
      value = -kWin + at;
      return true;
    }
    // Earlier gains are worth a little more than the same gains later.
    const double now = 0.3 * r.locked + 0.2 * r.freed;
    value = now + (depth > 1 ? Best(w, depth - 1, end + 1 + reaction, k, r.locked > 0) : Evaluate(w));
    return true;
  }
};

}  // namespace

uint64_t Rng::Next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

Traits TraitsOf(int level) {
  // Measured against each other with vorlix-arena (bench/README.md): each level beats the one below
  // it in about three games of four.
  static constexpr Traits kTraits[6] = {{0, 0, 100}, {14, 1, 50}, {10, 2, 25}, {4, 3, 8}, {3, 5, 1}, {0, 6, 0}};
  return kTraits[std::clamp(level, 0, 5)];
}

Key ChooseKey(const View& v, int p, int depth, int reaction, Rng& rng) {
  const WellView& mine = v.wells[p];
  if (mine.holeX < 0) return kNoKey;
  Well w;
  w.cells = mine.cells;
  w.holeX = mine.holeX;
  w.holeY = mine.holeY;
  const Search search{p, v.mode, ClockOf(v), reaction};
  Key best = kNoKey;
  double bestValue = 0;
  int ties = 0;
  for (const Key k : kAllKeys) {
    Well next = w;
    double value = 0;
    if (!search.Step(next, k, 1, depth, value)) continue;
    // Equal values: each of the tied keys is as likely as the others.
    if (best == kNoKey || value > bestValue + 1e-9) {
      best = k, bestValue = value, ties = 1;
    } else if (value > bestValue - 1e-9 && rng.Below(++ties) == 0) {
      best = k;
    }
  }
  return best;
}

Computer::Computer(int player, int level, uint64_t seed)
    : player_(player), level_(level), traits_(TraitsOf(level)), rng_(seed ^ (0xC0FFEEull * (player + 1))) {}

std::vector<int16_t> Computer::Keys() const {
  return {KeyCode(player_, kKeyLeft), KeyCode(player_, kKeyRight), KeyCode(player_, kKeyUp),
          KeyCode(player_, kKeyDown)};
}

void Computer::Press(std::vector<KeyEvent>& out, int16_t key) {
  held_ = key;
  out.push_back({key, true});
}

void Computer::Release(std::vector<KeyEvent>& out) {
  if (held_ < 0) return;
  out.push_back({held_, false});
  held_ = -1;
}

std::vector<KeyEvent> Computer::Stop() {
  std::vector<KeyEvent> out;
  Release(out);
  wait_ = -1;
  return out;
}

std::vector<KeyEvent> Computer::OnTickRandom(const View& v) {
  std::vector<KeyEvent> out;
  if (!v.playing) return Stop();
  if (held_ >= 0) {
    if (--holdFor_ <= 0) Release(out);
    return out;
  }
  if (rng_.Below(2) == 0) {
    Press(out, KeyCode(player_, kAllKeys[rng_.Below(4)]));
    holdFor_ = 1 + rng_.Below(8);
  }
  return out;
}

std::vector<KeyEvent> Computer::OnTick(const View& v) {
  if (level_ == kRandomLevel) return OnTickRandom(v);
  std::vector<KeyEvent> out;
  if (!v.playing) return Stop();
  const WellView& mine = v.wells[player_];
  // The move has started: the key has done its work. A key still held on an idle hole was refused.
  if (mine.moving || held_ >= 0) {
    Release(out);
    if (mine.moving) return out;
  }
  if (wait_ < 0) wait_ = traits_.reaction > 0 ? rng_.Below(2 * traits_.reaction + 1) : 0;
  if (wait_ > 0) {
    --wait_;
    return out;
  }
  wait_ = -1;
  Key k = ChooseKey(v, player_, traits_.depth, traits_.reaction, rng_);
  if (k != kNoKey && traits_.mistakes > 0 && rng_.Below(100) < traits_.mistakes) k = kAllKeys[rng_.Below(4)];
  if (k != kNoKey) Press(out, KeyCode(player_, k));
  return out;
}

}  // namespace vorlix::computer
