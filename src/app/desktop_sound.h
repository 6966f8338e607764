// Sound in the desktop game: the cues of each tick or key (src/cues) played through SDL_mixer, M
// to mute, and the short notice that says so.
//
//   DesktopSound sound(/*on=*/true);              // opens the audio device (none: one line, silence)
//   sound.Look(g);                                // after the game starts: the first look, no cues
//   sound.AdvanceTo(t, seam, g, [&](int64_t n) { seat.AdvanceTo(n); });   // instead of advancing to t
//   sound.Set(false, g);                          // M: closes the device; Set(true, g) opens it again
//   sound.Heard(g);                               // or: after each tick a loop of its own runs
//
// Rules:
// - Cues are named one tick or key at a time, from the game's state alone (cues.h), and played the
//   moment the loop runs that tick, so a cue reaches the mixer within a millisecond of its time;
//   the mixer's buffer (kBufferFrames at kRate) adds the rest of the way to the speaker.
// - The left player's cues are panned left, the right player's right; the same cue of both players
//   in one tick plays once, in the middle, at the level of one (Place::Both).
// - Eight channels: a ninth cue while eight still sound is dropped. Every sound's peak is below an
//   eighth of full scale (tools/sound), so the eight together never clip.
// - Muted, no audio device is open and the game is advanced as without sound: nothing is looked at.
// - A machine without an audio device plays silently: one line on stderr at the first try, no
//   further tries until M turns the sound off and on again.
#pragma once
#include <SDL_mixer.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "cues.h"
#include "game.h"
#include "input_seam.h"
#include "surface.h"
#include "text.h"

namespace vorlix {

class DesktopSound {
 public:
  static constexpr int kRate = 48000;
  static constexpr int kBufferFrames = 480;  // 10 ms at kRate: a whole number of ms, as SDL's disk driver sleeps
  static constexpr int kChannels = 8;

  explicit DesktopSound(bool on);
  ~DesktopSound();
  DesktopSound(const DesktopSound&) = delete;
  DesktopSound& operator=(const DesktopSound&) = delete;

  bool on() const { return on_; }
  // Turns the sound on (opening the device) or off (closing it); the next cue is named from now.
  void Set(bool on, const Game& g);
  // A paused game holds the device closed, whose mixing thread would otherwise run on through the
  // pause; resumed, it opens again if the sound is on. Whether it is on does not change.
  void Hold(bool held, const Game& g);
  // Takes a look at the game without naming cues: after a start, or anything not a tick or key.
  void Look(const Game& g);
  // Advances the game to `t` by `advance`, one tick or queued key at a time while the sound plays,
  // and plays each step's cues; muted, one call of advance(t).
  void AdvanceTo(int64_t t, const input::InputSeam& seam, const Game& g, const std::function<void(int64_t)>& advance);
  // Plays the cues of the change since the last look (for a loop that runs the ticks itself, as
  // network play does; two ticks in one change are heard as one change).
  void Heard(const Game& g);

 private:
  bool Open();
  void Close();
  void Play(const cues::CueAt& c);

  bool on_ = false, open_ = false, failed_ = false;
  cues::Look look_;
  std::array<Mix_Chunk*, cues::kCueCount> chunks_{};
};

// A line of light text on a black box across the frame at height `y0`: the same contrast over any
// picture behind.
void DrawNotice(Surface& frame, const TextRenderer& text, const std::string& words, int32_t y0);

// The notice M gives: "SOUND OFF" or "SOUND ON" over the top of the frame for a moment.
class SoundNotice {
 public:
  static constexpr int64_t kShownMs = 1500;
  void Show(bool on, uint64_t now) { on_ = on, until_ = now + kShownMs, shown_ = true; }
  // True once, when the notice has just run out and the frame must be drawn without it.
  bool RunOut(uint64_t now);
  bool shown() const { return shown_; }
  // Milliseconds until it runs out (0: now), or -1 while none is shown: a paused game's loop wakes then.
  int64_t Left(uint64_t now) const { return !shown_ ? -1 : now < until_ ? static_cast<int64_t>(until_ - now) : 0; }
  // Draws the notice over `frame` (a copy of the game's frame, never the game's own).
  void Draw(Surface& frame, const TextRenderer& text) const;

 private:
  bool on_ = false, shown_ = false;
  uint64_t until_ = 0;
};

}  // namespace vorlix
