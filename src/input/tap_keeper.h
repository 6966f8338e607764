// A live player's press that the game cannot take yet, kept until it can: a tap made while the
// player's move still runs acts when the move is over instead of being lost.
//
//   TapKeeper keeper(seam, g);
//   keeper.Post(KeyEvent(t, kKeyboard, EventKind::Press, vk::Left));  // the keyboard's and pads' events
//   for (each timer tick up to now) { seam.AdvanceTo(tick); keeper.AfterTick(); }
//
// Rules:
// - Only the players' eight move keys are kept; every other event goes to the seam as it comes.
// - A press waits when the game would not take it as a press of its own now: an earlier press of
//   the same key has not been seen by a tick yet (two taps within one menu tick), or a game is
//   running and the key's player is in the middle of a move (phase not 0).
// - At most one press waits for each player; while it waits, the player's other presses go to the
//   seam as they come (and are lost as before). Its release is kept with it.
// - After each tick a waiting press whose player can take it is posted at that tick's time, with
//   its release at once if the key is already up, so the next tick acts on it. The seam's
//   observers (a recording) see it then: a replay applies it at the same moment and stays exact.
// - A waiting press whose key has been up for kDropMs is dropped, and so is every waiting press
//   when the keys are let go (FocusLost).
// - For local play only: in network play a press acts at a time both machines agreed on, which the
//   state seen here (a prediction under rollback) cannot choose.
#pragma once
#include <array>
#include <cstdint>
#include <optional>

#include "input_seam.h"

namespace vorlix::input {

class TapKeeper {
 public:
  // The longest a move holds a press up: six play ticks, its swap to its breaking step.
  static constexpr int64_t kDropMs = 300;

  TapKeeper(InputSeam& seam, const Game& g) : seam_(seam), g_(g) {}

  void Post(Event e);
  void AfterTick();
  bool waiting(int player) const { return waiting_[static_cast<size_t>(player)].has_value(); }

 private:
  struct Waiting {
    SourceId source;
    int16_t key;
    int64_t releasedAt;  // -1 while the key is still down
  };
  bool CanTake(int16_t key, int player) const;

  InputSeam& seam_;
  const Game& g_;
  std::array<std::optional<Waiting>, 2> waiting_;
};

// The player whose move key `key` is (0 left, 1 right), or -1 for any other key.
int MovePlayerOf(int16_t key);

}  // namespace vorlix::input
