// Sound cues named from the game's state: a look before and after each tick or key, and the cues
// between the two.
//
//   cues::Look before = cues::LookAt(game);
//   AdvanceTo(game, nextTick);                       // one tick (or one key) of the game
//   cues::Look after = cues::LookAt(game);
//   for (const cues::CueAt& c : cues::Between(before, after)) play(c.cue, c.place);
//   before = after;
//
// Rules:
// - Only state changes name a cue, never keys or the front end: a replay, a demo, the computer or
//   a network peer give the same cues as the keyboard, and a look taken twice gives none.
// - Hand it one tick at a time. Two ticks in one pair are read as one change (a slide that started
//   and ended in between is missed); a key between ticks changes nothing a cue reads.
// - A game's start reads no board change: the board built by the start is not a series of moves.
// - Place: each player's cue is Left (player 0) or Right (player 1) in the two-player modes; the
//   same cue of both players in one change is one cue placed Both (played once, not twice as loud);
//   the single-player game and the screens are Centre.
// - The ring-turn warning comes at most once a turn per player: on the turn that leaves the
//   player's hole on the last window row (7) with the game still running.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "cue_table.h"
#include "game.h"

namespace vorlix::cues {

enum class Place : uint8_t { Centre, Left, Right, Both };

struct CueAt {
  Cue cue = Cue::MenuMove;
  Place place = Place::Centre;
  bool operator==(const CueAt&) const = default;
};

// What the cues read of a game: a small copy taken after each tick or key.
struct Look {
  std::array<std::array<int16_t, 5>, 17> board{};  // rows 0..16, columns 0..4
  int16_t ringTop = 0;
  std::array<int16_t, 2> posY{};
  std::array<int16_t, 2> moveY{};  // posY(2 + p): the move's vertical delta
  std::array<int32_t, 2> phase{};
  int32_t gameState = 0;
  int16_t curPlayer = 0;
  int16_t mode = 0;  // option 1
  std::array<int16_t, 7> optValue{};
  int16_t menuCursor = 0;
  int16_t bonusState = 0;
  bool menuRuns = false, playRuns = false, resultRuns = false;  // Timer3, Timer1, Timer2
};

Look LookAt(const Game& g);

// The cues of the change from `before` to `after`, in the order of the table; each cue at most once.
std::vector<CueAt> Between(const Look& before, const Look& after);

// "left", "right", "both" or "centre".
const char* PlaceName(Place place);

}  // namespace vorlix::cues
