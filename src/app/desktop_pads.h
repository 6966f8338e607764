// Gamepads through SDL's game controller API: each pad is one more source of keys on the seam.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "input_seam.h"
#include "tap_keeper.h"
#include "pad_slots.h"

namespace vorlix {

class DesktopPads {
 public:
  explicit DesktopPads(input::InputSeam& seam) : seam_(seam) {}
  ~DesktopPads();
  DesktopPads(const DesktopPads&) = delete;
  DesktopPads& operator=(const DesktopPads&) = delete;

  // Starts SDL's game controller support: its built-in mapping database, plus the mappings of
  // SDL_GAMECONTROLLERCONFIG (and SDL_GAMECONTROLLERCONFIG_FILE) as SDL reads them. Pads already
  // plugged in arrive as events. False, with SDL's reason, when there is no pad support: the
  // game goes on with the keyboard.
  bool Open(std::string& error);
  // The pads' key presses go through `keeper` from now on, so that a tap made during a move waits for it.
  void KeepTapsWith(input::TapKeeper& keeper) { keeper_ = &keeper; }
  // Takes a controller event: its keys are posted to the seam at the virtual time `at`. False
  // for any other event.
  bool Take(const SDL_Event& e, int64_t at);
  // Whether a pad is plugged in now.
  bool any() const { return !pads_.empty(); }

 private:
  struct Pad {
    SDL_JoystickID id;
    SDL_GameController* controller;
    input::SourceId source;
  };

  void Arrive(int deviceIndex, int64_t at);
  void Leave(SDL_JoystickID id, int64_t at);
  void Post(const std::vector<pads::KeyChange>& changes, int64_t at);
  Pad* Find(SDL_JoystickID id);

  input::InputSeam& seam_;
  input::TapKeeper* keeper_ = nullptr;
  pads::PadSlots slots_;
  std::vector<Pad> pads_;
  bool up_ = false;
};

}  // namespace vorlix
