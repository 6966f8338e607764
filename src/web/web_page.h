// The game behind the web page: one session on the same seam, timers and composition as the
// desktop, fed with the page's keys, pads and clock, and always recorded so that it can be saved.
//
//   WebPage page({.epochMs = 1765000000000});      // the menu, the keyboard's
//   page.Key(true, PlaceOfCode("KeyW"), TypedKeyOf("w"), false, at, now);
//   page.Advance(now);                             // at every animation frame
//   if (page.TakeFrame()) show(page.rgba());       // 559 x 359, 4 bytes a pixel
//   std::string script = page.Recording();         // what vorlix-script replays to this state
//
// Rules:
// - Times are the page's clock in ms since the session started, without the time it was paused:
//   the page stops its clock; the game never learns of a pause.
// - As on the desktop, an event stamped `at` first runs the ticks due up to its stamp (when that is
//   not later than `now`), then is applied at the game's time.
// - A replay or demo owns every key until it is done; C and L choose the computer on the menu and
//   never reach the game; the players' keys are read by place (settings::GameKeysAt).
// - What was saved enters a keyboard's game once, right after Form_Load, as on the desktop. The page
//   records every session, and a replay cannot hold what was restored: restored() says when a saved
//   session will replay from a fresh start instead.
// - A pad is one more source of keys through pads::PadSlots, sharing the keys the keyboard may play,
//   as the desktop's pads do.
// - With the sound on, the game runs one tick or queued key at a time and the cues of each step
//   (src/cues) wait, stamped with the game's time, until TakeCues(); muted, nothing is looked at.
// - NextDue() is when the game next needs the clock: the page sleeps until then and no longer.
// - The frame the page shows is the game's with the guide over it (web_guide.h); the game's own
//   stays as the script runner composes it (ownFrame()).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cues.h"
#include "demos.h"
#include "game.h"
#include "input_seam.h"
#include "key_places.h"
#include "memory.h"
#include "pad_slots.h"
#include "recorder.h"
#include "replay.h"
#include "seat.h"
#include "web_guide.h"

namespace vorlix::web {

struct WebStart {
  int64_t epochMs = 0;                 // the wall clock at the start: the session's seed
  std::optional<input::Replay> replay;  // played first, then handed over to the keyboard
  bool demo = false;                   // the replay is a demo: it hands over on the result screen
  int computer = 0, level = 3;         // the computer's wells and level, as the menu's C and L set them
  // What was saved: restored into a keyboard's game right after Form_Load, and kept up to date (its
  // keys and computer choice then replace the two fields above). Null for replays, demos, a fresh start.
  settings::Memory* memory = nullptr;
  bool firstVisit = false;  // the help opens over the first screen, as on a first run of the desktop
};

class WebPage {
 public:
  explicit WebPage(WebStart start);
  WebPage(const WebPage&) = delete;
  WebPage& operator=(const WebPage&) = delete;

  void Advance(int64_t now);
  // A key at `place` typing `typed` (see web_keys.h); a held key's repeats are passed on as the
  // desktop passes SDL's. False when the game has no use for the key.
  bool Key(bool down, int16_t place, int16_t typed, bool repeat, int64_t at, int64_t now);
  // The page lost the keyboard (blur, a hidden tab, a pause): every key the keyboard held is let go.
  void FocusLost(int64_t at, int64_t now);

  // Gamepads by the page's index of each; button and axis numbers as pads::Button and pads::Axis.
  void PadAdded(int32_t pad, int64_t at, int64_t now);
  void PadRemoved(int32_t pad, int64_t at, int64_t now);
  void PadButton(int32_t pad, int button, bool down, int64_t at, int64_t now);
  void PadAxis(int32_t pad, int axis, int value, int64_t at, int64_t now);

  // The guide's keys (web_guide.h): what it took, and whether the page must pause or resume.
  PageGuide::Took GuideKey(std::string_view code, bool down, bool repeat);
  // The page paused or resumed the game (its clock): the pause picture, and nothing reaches the game.
  void SetPaused(bool paused);
  bool helpOpen() const { return guide_.helpOpen(); }
  // What the guide reads: the screen, and who plays (a replay, the computer), with the keys' names.
  guide::Scene Scene() const;
  // The game's own frame as the last TakeFrame() composed it (the canvas shows it with the guide
  // over it), 4 bytes a pixel, for the page's tests.
  const std::vector<uint8_t>& OwnFrame();
  // A player's action (settings::Action) pressed or let go, as the key bound to it would be: the
  // page's touches play through the bindings the keyboard plays by.
  bool Act(int action, bool down, int64_t at, int64_t now);
  // M mutes unless a player's key sits where the browser's `code` is.
  bool IsMuteKey(int16_t place, int16_t typed) const;
  // Sound on or off from the game's time now; the next cue is named from now.
  void SetSound(bool on);
  bool sound() const { return sound_; }
  // The cues named since the last call, in order.
  struct HeardCue {
    int64_t at;
    cues::CueAt cue;
  };
  std::vector<HeardCue> TakeCues() { return std::exchange(heard_, {}); }
  // The game's time of the next tick or queued key, or -1 when nothing is due.
  int64_t NextDue() const { return seam_.NextTime(); }

  // Composes the frame when the game presented since the last call; true when it differs from the
  // last one taken.
  bool TakeFrame();
  const std::vector<uint8_t>& rgba() const { return rgba_; }

  // The session as a script up to the game's time now.
  const std::string& Recording();
  std::string Caption() const;
  // Whether a replay or demo still plays (the keyboard is ignored until it is done).
  bool Replaying() const;
  // Whether what was saved changed the game at its start (cleared stages, the menu's values).
  bool restored() const { return restored_; }
  Game& game() { return g_; }
  // Where the exports keep a text they hand out, until the next one.
  std::string& scratch() { return scratch_; }
  std::vector<int32_t>& cueScratch() { return cueScratch_; }
  const computer::Seat& seat() const { return *seat_; }

 private:
  void Catch(int64_t at, int64_t now);
  void Run(int64_t t);
  void Heard();
  void Settle();
  void PostPad(const std::vector<pads::KeyChange>& changes);
  input::SourceId PadSource(int32_t pad);

  Game g_;
  input::InputSeam seam_{g_};
  std::string recording_;
  input::ScriptRecorder recorder_;
  settings::Memory* memory_;
  std::optional<computer::Seat> seat_;
  std::optional<input::SourceId> replaySource_;
  std::optional<demos::HandOver> handOver_;
  bool handedOver_ = false, restored_ = false;
  int64_t replayEnd_ = 0;
  settings::Bindings keys_;
  pads::PadSlots slots_;
  std::vector<std::pair<int32_t, input::SourceId>> pads_;
  Surface frame_, overlay_, shown_;
  PageGuide guide_;
  bool paused_ = false, guideDirty_ = true, wasReplaying_ = false;
  std::vector<uint8_t> own_;
  std::vector<uint8_t> rgba_;
  std::string scratch_;
  bool sound_ = false;
  cues::Look look_;
  std::vector<HeardCue> heard_;
  std::vector<int32_t> cueScratch_;
};

// "vorlix 0.99 session recorded 2026-12-13 15:20:00 UTC in a web page": the recording's first line.
std::string RecordingHeader(int64_t epochMs);

}  // namespace vorlix::web
