// The keyboard and the window's focus as the keyboard source of the input seam.
#include "desktop_input.h"

#include "desktop_keys.h"

namespace vorlix {

bool PostKeyboardEvent(input::InputSeam& seam, const SDL_Event& e, int64_t at) {
  using input::EventKind;
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const int16_t vk = VirtualKeyOf(e.key.keysym.sym);
      if (vk < 0) return false;
      // Repeats are posted too: the seam passes on only what changes the keys held.
      seam.Post(input::KeyEvent(at, input::kKeyboard, e.type == SDL_KEYDOWN ? EventKind::Press : EventKind::Release, vk));
      return true;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event != SDL_WINDOWEVENT_FOCUS_LOST) return false;
      seam.Post(input::KeyEvent(at, input::kKeyboard, EventKind::FocusLost));
      return true;
    default: return false;
  }
}

}  // namespace vorlix
