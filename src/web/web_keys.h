// The browser's keyboard events as the game's keys: KeyboardEvent.code to a place, KeyboardEvent.key
// to the virtual-key code of what it types.
//
//   int16_t place = PlaceOfCode("KeyW");   // 26: the W place of a US keyboard, on any layout
//   int16_t typed = TypedKeyOf("z");       // 90: Z, what an AZERTY keyboard types there
//   settings::GameKeysAt(bindings, place, typed);
//
// Rules:
// - A place is the USB usage that KeyboardEvent.code names (the same numbers as SDL's scancodes), so
//   bindings saved by the desktop mean the same keys in the page. -1 for a code with no place.
// - What a key types is read as the desktop reads it: a letter or digit whatever its case, Space,
//   Escape and the arrows; -1 for anything else.
#pragma once
#include <cstdint>
#include <string_view>

namespace vorlix::web {

int16_t PlaceOfCode(std::string_view code);
int16_t TypedKeyOf(std::string_view key);

}  // namespace vorlix::web
