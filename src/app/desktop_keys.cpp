// SDL key symbols to virtual-key codes: letters, digits, Escape, Space and the arrows.
#include "desktop_keys.h"

namespace vorlix {

int16_t VirtualKeyOf(SDL_Keycode sym) {
  // SDL reports letters as lower-case ASCII; the codes are the upper-case letters.
  if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<int16_t>('A' + (sym - SDLK_a));
  if (sym >= SDLK_0 && sym <= SDLK_9) return static_cast<int16_t>('0' + (sym - SDLK_0));
  switch (sym) {
    case SDLK_ESCAPE: return 27;
    case SDLK_SPACE: return 32;
    case SDLK_LEFT: return 37;
    case SDLK_UP: return 38;
    case SDLK_RIGHT: return 39;
    case SDLK_DOWN: return 40;
    default: return -1;
  }
}

}  // namespace vorlix
