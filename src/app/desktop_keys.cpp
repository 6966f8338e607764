// SDL keys to the virtual-key codes of the key table (key_codes.h): the players' keys by place, the
// rest by symbol; the labels of places; and the keys that belong to the window.
#include "desktop_keys.h"

#include <string_view>

#include "key_codes.h"

namespace vorlix {

int16_t VirtualKeyOf(SDL_Keycode sym) {
  // SDL reports a letter or digit key as its lower-case character; the table names it upper-case.
  if ((sym >= SDLK_a && sym <= SDLK_z) || (sym >= SDLK_0 && sym <= SDLK_9)) {
    const char name = static_cast<char>(sym >= SDLK_a ? sym - SDLK_a + 'A' : sym);
    return KeyCodeOf(std::string_view(&name, 1));
  }
  static constexpr struct {
    SDL_Keycode sym;
    std::string_view name;
  } kOthers[] = {{SDLK_ESCAPE, "Escape"}, {SDLK_SPACE, "Space"}, {SDLK_LEFT, "Left"},
                 {SDLK_UP, "Up"},         {SDLK_RIGHT, "Right"}, {SDLK_DOWN, "Down"}};
  for (const auto& k : kOthers)
    if (sym == k.sym) return KeyCodeOf(k.name);
  return -1;
}

settings::GameKeys GameKeysOf(const SDL_Keysym& key, const settings::Bindings& keys) {
  // SDL's scancodes are the USB usages that name places.
  return settings::GameKeysAt(keys, static_cast<int16_t>(key.scancode), VirtualKeyOf(key.sym));
}

std::string KeyLabel(int16_t place) {
  const SDL_Keycode key = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(place));
  const char* name = key != SDLK_UNKNOWN ? SDL_GetKeyName(key) : "";
  if (name[0] != '\0') return name;
  return std::string(settings::NameOfPlace(place));
}

bool IsFullscreenKey(const SDL_Keysym& key) {
  if (key.sym == SDLK_F11) return true;
  return (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT) != 0;
}

bool IsControlsKey(const SDL_Keysym& key) { return key.sym == SDLK_F2; }

bool IsQuitKey(const SDL_Keysym& key) { return key.sym == SDLK_q && (key.mod & KMOD_CTRL) != 0; }

}  // namespace vorlix
