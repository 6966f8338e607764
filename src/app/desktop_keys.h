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

// What a key means to the game: up to two codes.
struct GameKeys {
  int16_t code[2] = {-1, -1};
  int count = 0;
};
// The players' keys by place: the key at a bound place (its scancode) is that action's code, on any
// layout. Every other key is read by the symbol it types (Space, Escape, the letters of the bonus
// chord), except that a symbol naming a player key (W A D X T P or an arrow) never reaches the game
// by its letter: on AZERTY the key that types W sits in the Z place and moves nobody. A bound key
// that types K, Q or J gives that letter too, so that the bonus chord still works where Q shares its
// key with the left player's left.
GameKeys GameKeysOf(const SDL_Keysym& key, const settings::Bindings& keys);

// The label this layout prints on the key at a place ("Z" for the W place on AZERTY), or the
// place's US name when the layout has none.
std::string KeyLabel(int16_t place);

// F11 and Alt+Enter switch between window and fullscreen; they belong to the window, never to
// the game.
bool IsFullscreenKey(const SDL_Keysym& key);

// F2 opens the controls screen, from the menu.
bool IsControlsKey(const SDL_Keysym& key);

}  // namespace vorlix
