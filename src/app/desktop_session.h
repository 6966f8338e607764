// Recording, replay and demos in the desktop game: files checked before the window opens, then a
// recorder and a replay attached to the input seam.
#pragma once
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "demos.h"
#include "desktop_options.h"
#include "game.h"
#include "input_seam.h"
#include "recorder.h"
#include "replay.h"

namespace vorlix {

class DesktopSession {
 public:
  DesktopSession() = default;
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;
  ~DesktopSession();

  // Reads the whole replay (or the demo's script) and creates the recording and the state file the options name. On
  // failure prints its one line on standard error and returns false.
  bool Prepare(const DesktopOptions& options);
  // Starts the game through the seam: at the replay's start with the replay playing, or at the
  // wall clock's reading `epochMs`; the recorder sees the start.
  void Start(input::InputSeam& seam, int64_t epochMs);
  // After every advance of the seam: a demo hands over to the keyboard on the result screen.
  void Advanced(input::InputSeam& seam, const Game& g);
  // The window closed with the game at time `at`: the recording's last wait, the state file.
  void Finish(Game& g, int64_t at);
  // Whether a replay or demo still owns the keys; false once it has handed them to the keyboard.
  bool Replaying() const { return playing_; }
  bool demo() const { return demo_; }
  // The recording, for a game whose keys do not come through a seam (network play); none when
  // nothing is recorded.
  input::ScriptRecorder* recorder() { return recorder_.get(); }

 private:
  void WriteLine(const std::string& line);

  bool replaying_ = false, demo_ = false;
  input::SourceId source_ = input::kKeyboard;
  // Latched off the first time the replay is seen gone: a later source may reuse its id.
  bool playing_ = false;
  std::optional<demos::HandOver> handOver_;
  input::Replay replay_;
  std::string recordPath_, statePath_;
  std::FILE* record_ = nullptr;
  bool recordFailed_ = false;
  std::unique_ptr<input::ScriptRecorder> recorder_;
};

}  // namespace vorlix
