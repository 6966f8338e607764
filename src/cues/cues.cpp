// Cues named from the change between two looks at the game.
#include "cues.h"

namespace vorlix::cues {
namespace {

// Who a cue belongs to, as bits: player 0, player 1, nobody in particular.
constexpr uint8_t kPlayer0 = 1, kPlayer1 = 2, kNobody = 4;

struct Heard {
  std::array<uint8_t, kCueCount> who{};
  void Add(Cue c, uint8_t w) { who[static_cast<int>(c)] |= w; }
  void Player(Cue c, int p) { Add(c, p == 0 ? kPlayer0 : kPlayer1); }
};

bool Duel(const Look& l) { return l.mode != kModeSolo; }

void MenuCues(const Look& b, const Look& a, Heard& h) {
  if (a.menuCursor != b.menuCursor) h.Add(Cue::MenuMove, kNobody);
  const bool chord = a.bonusState != b.bonusState;
  if (chord) h.Add(Cue::BonusChord, kNobody);
  for (int n = 1; n <= 6; ++n) {
    // The chord sets the block type itself; that is the chord's sound, not a value's.
    if (n == 2 && chord) continue;
    if (a.optValue[n] != b.optValue[n]) h.Add(Cue::MenuValue, kNobody);
  }
}

void PlayCues(const Look& b, const Look& a, Heard& h) {
  const int first = Duel(a) ? 0 : 1;
  for (int p = first; p <= 1; ++p) {
    if (b.phase[p] == 0 && a.phase[p] == 1) h.Player(Cue::Slide, p);
    // Settling leaves phase 3 only after a match.
    if (b.phase[p] == 2 && a.phase[p] == 3) h.Player(Duel(a) ? Cue::Lock : Cue::Vanish, p);
  }
  for (int r = 1; r <= 16; ++r) {
    for (int c = 0; c < 5; ++c) {
      const int16_t was = b.board[r][c], is = a.board[r][c];
      if (!Duel(a)) {
        if (was == kWall && is == kEmpty) h.Player(Cue::WallBreak, 1);
      } else if (is == was - 10) {
        // A locked block freed: player 0's (10..17) by player 1, player 1's (30..37) by player 0.
        if (was >= 10 && was <= 17) h.Player(Cue::Free, 1);
        if (was >= 30 && was <= 37) h.Player(Cue::Free, 0);
      }
    }
  }
  if (a.ringTop != b.ringTop && a.gameState == 0) {
    for (int p = first; p <= 1; ++p) {
      // During a move posY names the cell the hole left; the hole stands one move on.
      const int holeRow = a.phase[p] == 0 ? a.posY[p] : a.posY[p] + a.moveY[p];
      if (holeRow == 7) h.Player(Cue::RingWarning, p);
    }
  }
  if (b.gameState == 0 && a.gameState != 0) {
    switch (a.gameState) {
      case 1: h.Player(Cue::PushOut, 1); break;
      case 2: h.Player(Cue::PushOut, 0); break;
      case 3: h.Player(Cue::PushOut, 0); h.Player(Cue::PushOut, 1); break;
      case 4: h.Player(Cue::BingoRow, 0); break;
      case 5:
        if (Duel(a)) h.Player(Cue::BingoRow, 1);
        else h.Player(Cue::StageClear, 1);
        break;
      case 9: h.Player(Cue::BingoRow, 0); h.Player(Cue::BingoRow, 1); break;
      default: break;  // 7, 8: a give-up is heard in its result
    }
  }
}

// The result screen's first tick: the end code becomes 99 and curPlayer names the winner.
void ResultCues(const Look& b, const Look& a, Heard& h) {
  if (b.gameState < 1 || b.gameState > 9 || a.gameState != 99) return;
  if (!Duel(a)) {
    // A clear was heard when the goal settled.
    if (a.curPlayer == 0) h.Add(Cue::Loss, kNobody);
  } else if (a.curPlayer == 0 || a.curPlayer == 1) {
    h.Player(Cue::Win, a.curPlayer);
  } else {
    h.Add(Cue::Draw, kNobody);
  }
}

Place PlaceOf(uint8_t who, bool duel) {
  if ((who & kNobody) || !duel) return Place::Centre;
  if (who == (kPlayer0 | kPlayer1)) return Place::Both;
  return who == kPlayer0 ? Place::Left : Place::Right;
}

}  // namespace

Look LookAt(const Game& g) {
  const GameState& s = g.s;
  Look l;
  for (int r = 0; r <= 16; ++r)
    for (int c = 0; c < 5; ++c) l.board[r][c] = s.board[r][c];
  l.ringTop = s.ringTop;
  for (int p = 0; p < 2; ++p) {
    l.posY[p] = s.posY[p];
    l.moveY[p] = s.posY[2 + p];
    l.phase[p] = s.phase[p];
  }
  l.gameState = s.gameState;
  l.curPlayer = s.curPlayer;
  l.mode = s.optValue[1];
  for (int n = 0; n < 7; ++n) l.optValue[n] = s.optValue[n];
  l.menuCursor = s.menuCursor;
  l.bonusState = s.bonusState;
  l.playRuns = g.win.timer(Timer1).interval != 0;
  l.resultRuns = g.win.timer(Timer2).interval != 0;
  l.menuRuns = g.win.timer(Timer3).interval != 0;
  return l;
}

std::vector<CueAt> Between(const Look& b, const Look& a) {
  Heard h;
  if (b.menuRuns) MenuCues(b, a, h);
  if (!b.playRuns && a.playRuns) {
    // The start builds a whole board: none of its changes is a move.
    h.Add(Cue::GameStart, kNobody);
  } else if (b.playRuns) {
    PlayCues(b, a, h);
  }
  if (b.resultRuns) ResultCues(b, a, h);
  std::vector<CueAt> out;
  for (int i = 0; i < kCueCount; ++i)
    if (h.who[i] != 0) out.push_back({static_cast<Cue>(i), PlaceOf(h.who[i], Duel(a))});
  return out;
}

const char* PlaceName(Place place) {
  switch (place) {
    case Place::Left: return "left";
    case Place::Right: return "right";
    case Place::Both: return "both";
    case Place::Centre: break;
  }
  return "centre";
}

}  // namespace vorlix::cues
