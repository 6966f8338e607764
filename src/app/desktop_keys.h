// SDL keys to the virtual-key codes the game's key table is written in, and the labels keys carry.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>

#include "key_places.h"

namespace vorlix {

// The layout's symbol, not the physical place: on any layout the key that types Space is Space.
// -1 for a key the game has no code for.
int16_t VirtualKeyOf(SDL_Keycode sym);

// The players' keys by place (the scancode), the rest by the symbol the layout types: see
// settings::GameKeysAt.
settings::GameKeys GameKeysOf(const SDL_Keysym& key, const settings::Bindings& keys);

// The label this layout prints on the key at a place ("Z" for the W place on AZERTY), or the
// place's US name when the layout has none.
std::string KeyLabel(int16_t place);

// F11 and Alt+Enter switch between window and fullscreen; they belong to the window, never to
// the game.
bool IsFullscreenKey(const SDL_Keysym& key);

// Ctrl+Q ends the program from any screen; a game in progress is left as Escape leaves it.
bool IsQuitKey(const SDL_Keysym& key);

// F2 opens the controls screen, from the menu.
bool IsControlsKey(const SDL_Keysym& key);

}  // namespace vorlix
