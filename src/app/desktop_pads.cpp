// SDL game controllers to pad slots, and their keys to the input seam.
#include "desktop_pads.h"

#include <algorithm>

namespace vorlix {
namespace {

// SDL's buttons as the slots know them; the rest (paddles, touchpad, misc) press nothing.
bool ButtonOf(Uint8 sdl, pads::Button& button) {
  using pads::Button;
  static constexpr struct {
    SDL_GameControllerButton sdl;
    Button button;
  } kButtons[] = {
      {SDL_CONTROLLER_BUTTON_A, Button::A},
      {SDL_CONTROLLER_BUTTON_B, Button::B},
      {SDL_CONTROLLER_BUTTON_X, Button::X},
      {SDL_CONTROLLER_BUTTON_Y, Button::Y},
      {SDL_CONTROLLER_BUTTON_BACK, Button::Back},
      {SDL_CONTROLLER_BUTTON_GUIDE, Button::Guide},
      {SDL_CONTROLLER_BUTTON_START, Button::Start},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, Button::LeftStick},
      {SDL_CONTROLLER_BUTTON_RIGHTSTICK, Button::RightStick},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, Button::LeftShoulder},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, Button::RightShoulder},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, Button::DpadUp},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Button::DpadDown},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Button::DpadLeft},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Button::DpadRight},
  };
  for (const auto& b : kButtons)
    if (b.sdl == sdl) {
      button = b.button;
      return true;
    }
  return false;
}

}  // namespace

DesktopPads::~DesktopPads() {
  for (const Pad& p : pads_) SDL_GameControllerClose(p.controller);
  if (up_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool DesktopPads::Open(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    error = SDL_GetError();
    return false;
  }
  up_ = true;
  return true;
}

bool DesktopPads::Take(const SDL_Event& e, int64_t at) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: Arrive(e.cdevice.which, at); return true;
    case SDL_CONTROLLERDEVICEREMOVED: Leave(e.cdevice.which, at); return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      pads::Button button;
      if (Find(e.cbutton.which) != nullptr && ButtonOf(e.cbutton.button, button))
        Post(slots_.ButtonChanged(e.cbutton.which, button, e.type == SDL_CONTROLLERBUTTONDOWN), at);
      return true;
    }
    case SDL_CONTROLLERAXISMOTION:
      if (Find(e.caxis.which) == nullptr) return true;
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) Post(slots_.AxisMoved(e.caxis.which, pads::Axis::LeftX, e.caxis.value), at);
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) Post(slots_.AxisMoved(e.caxis.which, pads::Axis::LeftY, e.caxis.value), at);
      return true;
    default: return false;
  }
}

void DesktopPads::Arrive(int deviceIndex, int64_t at) {
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  // Pads plugged in before start may be announced twice: once by the open subsystem, once queued.
  if (id < 0 || Find(id) != nullptr) return;
  SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
  if (controller == nullptr) return;
  // Pads keep their keys when the window loses the keyboard: SDL still reports their releases.
  const input::SourceId source = seam_.AddSource("pad");
  pads_.push_back({id, controller, source});
  Post(slots_.Added(id), at);
}

void DesktopPads::Leave(SDL_JoystickID id, int64_t at) {
  Pad* p = Find(id);
  if (p == nullptr) return;
  const input::SourceId source = p->source;
  SDL_GameControllerClose(p->controller);
  Post(slots_.Removed(id), at);
  pads_.erase(pads_.begin() + (p - pads_.data()));
  seam_.Post(input::KeyEvent(at, source, input::EventKind::Leave));
}

void DesktopPads::Post(const std::vector<pads::KeyChange>& changes, int64_t at) {
  for (const pads::KeyChange& c : changes) {
    const Pad* p = Find(c.pad);
    if (p == nullptr) continue;
    // A pad plays the keys the keyboard may play, taking its share at its first press: none
    // while a replay holds them all, all of them again once it has handed them back.
    if (c.down && !seam_.Owns(c.key, p->source)) {
      if (!seam_.Owns(c.key, input::kKeyboard)) continue;
      seam_.ShareKey(c.key, p->source);
    }
    auto e = input::KeyEvent(at, p->source, c.down ? input::EventKind::Press : input::EventKind::Release, c.key);
    if (keeper_) keeper_->Post(std::move(e));
    else seam_.Post(std::move(e));
  }
}

DesktopPads::Pad* DesktopPads::Find(SDL_JoystickID id) {
  const auto it = std::find_if(pads_.begin(), pads_.end(), [id](const Pad& p) { return p.id == id; });
  return it == pads_.end() ? nullptr : &*it;
}

}  // namespace vorlix
