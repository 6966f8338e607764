// SDL key symbols to the virtual-key codes the game's key table is written in.
#pragma once
#include <SDL.h>

#include <cstdint>

namespace vorlix {

// The layout's symbol, not the physical place: on any layout the key that types W is W.
// -1 for a key the game has no code for.
int16_t VirtualKeyOf(SDL_Keycode sym);

// F11 and Alt+Enter switch between window and fullscreen; they belong to the window, never to
// the game.
bool IsFullscreenKey(const SDL_Keysym& key);

}  // namespace vorlix
