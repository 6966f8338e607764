// The keyboard and the window's focus as the keyboard source of the input seam.
#include "desktop_input.h"

#include "desktop_keys.h"

namespace vorlix {

bool PostKeyboardEvent(input::TapKeeper& seam, const SDL_Event& e, int64_t at, const settings::Bindings& keys) {
  using input::EventKind;
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const settings::GameKeys codes = GameKeysOf(e.key.keysym, keys);
      // Repeats are posted too: the seam passes on only what changes the keys held.
      for (int i = 0; i < codes.count; ++i)
        seam.Post(input::KeyEvent(at, input::kKeyboard, e.type == SDL_KEYDOWN ? EventKind::Press : EventKind::Release, codes.code[i]));
      return codes.count > 0;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event != SDL_WINDOWEVENT_FOCUS_LOST) return false;
      seam.Post(input::KeyEvent(at, input::kKeyboard, EventKind::FocusLost));
      return true;
    default: return false;
  }
}

}  // namespace vorlix
