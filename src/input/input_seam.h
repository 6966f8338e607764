// The one road of keys into the game: sources, their timed events, key ownership and observers.
//
// Every player of the game (the keyboard, a replayed file, a gamepad, a computer player, a network
// peer) is a *source*. A source posts events stamped with the game's virtual time in ms; the seam
// applies them in time order, interleaved with the timer ticks (a tick due at the same ms runs
// first, as a script's `wait` runs its ticks before the `down` after it), through Form_KeyDown and
// Form_KeyUp. Observers (a recorder) see every change the seam makes to the game.
//
//   InputSeam seam(game);
//   seam.Start(clockReading);                  // Form_Load; seeding reads clockReading
//   SourceId pad = seam.AddSource("pad", {.followsFocus = true});
//   seam.ShareKey(vk::Left, pad);              // pad and keyboard both move player 1 left
//   seam.Post(KeyEvent(t, pad, EventKind::Press, vk::Left));
//   seam.AdvanceTo(now);                       // ticks and due events, in time order
//   seam.NextTime();                           // when the next tick or queued event is due
//
// Rules:
// - Each key has a set of owning sources; the keyboard owns every key at start. SetOwner makes one
//   source the only owner, ShareKey adds one. A press or release from a source that does not own the
//   key is ignored (the source never held it, so there is nothing for its release to undo).
// - The game sees a key held while any of its owners holds it: Form_KeyDown when the first owner
//   presses it, Form_KeyUp when the last one lets go. A repeated press of a held key changes nothing
//   and is not passed on.
// - A source that stops owning a key lets go of it (SetOwner), and a source that leaves lets go of
//   all its keys; keys it alone owned go back to the keyboard. A key is never left held by nobody.
// - Focus loss (FocusLost) lets go of every key held by a source that follows the focus (the
//   keyboard; pads as they choose); keys held by other sources stay held. It is applied as the
//   Form_KeyUp of each key it releases, so a recording of those releases replays it exactly.
// - Events stamped before the current time are applied at the current time; the clock never goes
//   back. Events of equal time are applied in the order they were posted.
#pragma once
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "game.h"

namespace vorlix::input {

using SourceId = int;
constexpr SourceId kKeyboard = 0;
constexpr int kKeyCount = 256;
constexpr int kMaxSources = 64;

enum class EventKind : uint8_t {
  Press,      // the source holds `key`
  Release,    // the source lets go of `key`
  FocusLost,  // the window lost the keyboard (any source may report it; it concerns all)
  Leave,      // the source is done: it lets go of everything and its keys go back
  Seed,       // from now on seeding reads `seed` + (virtual ms since start): a script's `seed`
  Random,     // the next draws of the generator return `draws`: a script's `random`
};

struct Event {
  int64_t at = 0;
  SourceId source = kKeyboard;
  EventKind kind = EventKind::Press;
  int16_t key = 0;
  int64_t seed = 0;
  std::vector<float> draws;
  std::string drawsText;  // the draws as they were written, so that a recorder copies them exactly
};

// A key event of a source.
inline Event KeyEvent(int64_t at, SourceId source, EventKind kind, int16_t key = 0) {
  Event e;
  e.at = at;
  e.source = source;
  e.kind = kind;
  e.key = key;
  return e;
}

// One change the seam made to the game, at the game's virtual time `at`.
struct Change {
  enum class Kind : uint8_t { Down, Up, Seed, Random };
  int64_t at = 0;
  SourceId source = kKeyboard;
  Kind kind = Kind::Down;
  int16_t key = 0;
  int64_t seed = 0;  // Seed: the clock reading at the start of the session
  std::vector<float> draws;
  std::string drawsText;
};

class Observer {
 public:
  virtual ~Observer() = default;
  // The game was started at virtual time `at`; its first seeding read `clockReading`, and the
  // generator had `queued` draws waiting.
  virtual void Started(int64_t at, int64_t clockReading, const std::vector<float>& queued,
                       const std::string& queuedText) = 0;
  virtual void Applied(const Change& change) = 0;
};

struct SourceOptions {
  bool followsFocus = false;  // focus loss lets go of this source's keys
};

class InputSeam {
 public:
  explicit InputSeam(Game& g);

  // Starts the game at the current virtual time: seeding reads `clockReading` now and
  // clockReading + elapsed ms later; `queued` draws come first from the generator; Form_Load runs.
  void Start(int64_t clockReading, const std::vector<float>& queued = {}, const std::string& queuedText = {});
  // The virtual time at which the game started: a session's times are counted from here.
  int64_t origin() const { return origin_; }

  // A new source, owning no key. The keyboard (kKeyboard) exists from the start and follows focus.
  SourceId AddSource(const std::string& name, SourceOptions options = {});
  bool Alive(SourceId source) const;
  const std::string& Name(SourceId source) const;

  // Ownership, changed now.
  void SetOwner(int16_t key, SourceId source);
  void SetOwnerOfAll(SourceId source);
  void ShareKey(int16_t key, SourceId source);
  bool Owns(int16_t key, SourceId source) const;
  bool HeldBy(int16_t key, SourceId source) const;
  bool Held(int16_t key) const;

  // Queues an event; it is applied by the next AdvanceTo that reaches its time.
  void Post(Event e);
  // Runs the timer ticks and the queued events due up to `until`, in time order, and sets the
  // game's time to `until` (never back).
  void AdvanceTo(int64_t until);
  // The earliest time at which a tick or a queued event is due, or -1 when nothing is.
  int64_t NextTime() const;
  int64_t now() const;

  void AddObserver(Observer* o) { observers_.push_back(o); }
  void RemoveObserver(Observer* o);

 private:
  struct Source {
    bool alive = false;
    std::string name;
    SourceOptions options;
    std::bitset<kKeyCount> held;
  };
  using Owners = uint64_t;

  void Apply(const Event& e);
  void Press(SourceId source, int16_t key);
  // Lets go of a key the source holds; the game sees it released when no owner holds it any more.
  void LetGo(SourceId source, int16_t key);
  void Leave(SourceId source);
  Change ChangeOf(Change::Kind kind, SourceId source, int16_t key = 0, int64_t seed = 0) const;
  void Notify(const Change& c);
  bool Valid(SourceId source) const { return source >= 0 && source < kMaxSources && sources_[source].alive; }
  static bool ValidKey(int16_t key) { return key >= 0 && key < kKeyCount; }

  Game& g_;
  int64_t origin_ = 0;
  std::vector<Source> sources_;
  std::vector<Owners> owners_;
  std::vector<Event> queue_;  // sorted by time; equal times in posting order
  std::vector<Observer*> observers_;
};

}  // namespace vorlix::input
