// The keyboard and the window's focus as the keyboard source of the input seam.
#pragma once
#include <SDL.h>

#include <cstdint>

#include "input_seam.h"
#include "tap_keeper.h"
#include "key_places.h"

namespace vorlix {

// Posts what a key press or release (the players' keys by place, as `keys` binds them), or the
// window losing the keyboard, asks of the game, stamped `at` on the game's clock; other events are
// left alone. True when something was posted. A tap the game cannot take yet waits in `keeper`.
bool PostKeyboardEvent(input::TapKeeper& seam, const SDL_Event& e, int64_t at, const settings::Bindings& keys);

}  // namespace vorlix
