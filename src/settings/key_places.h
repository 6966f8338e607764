// The players' keys by their place on the keyboard: the places a key can be bound to, their names
// in the settings file, and which place plays which of the ten player actions.
//
//   Bindings keys = DefaultBindings();          // W X A D T and the arrows with P, by place
//   int16_t vk = PlayerKeyAt(keys, place);      // the game's key for a place, or -1
//   BindResult r = Bind(keys, Action::LeftUp, PlaceNamed("I"));   // I now moves the left block up
//
// Rules:
// - A place is a USB HID keyboard usage (4 = the key in the A place of a US keyboard, 82 = Up): a
//   number that says where the key is, whatever the layout prints on it. SDL's scancodes are these
//   same numbers, so the front end passes them through unchanged.
// - Each of the ten actions has exactly one place, and no two actions share one: binding a place that
//   another action holds swaps the two. Places outside kPlaces (Space, Escape, Return, function keys)
//   are refused, so the keys of the screens and the window stay what they are.
// - The game sees an action as the key it has always read for it (W for the left player's up), so
//   recordings, the menu and the computer player know nothing of the binding.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorlix::settings {

enum class Action : uint8_t { LeftUp, LeftDown, LeftLeft, LeftRight, LeftGiveUp, RightUp, RightDown, RightLeft, RightRight, RightGiveUp };
constexpr int kActionCount = 10;

struct ActionInfo {
  std::string_view key;    // its name in the settings file
  std::string_view words;  // as the controls screen names it
  int16_t code;            // the virtual-key code the game reads for it
  int16_t place;           // its place by default
};
const ActionInfo& InfoOf(Action a);

using Bindings = std::array<int16_t, kActionCount>;  // the place of each action
Bindings DefaultBindings();

// Places a player key may take: letters, digits, punctuation, arrows, the keypad and the editing
// block; each with its name on a US keyboard, which is how the settings file writes it.
struct Place {
  int16_t usage;
  std::string_view name;
};
// The place of a name (case-insensitive for letters), or -1.
int16_t PlaceNamed(std::string_view name);
// The name of a place, or "" for one that cannot be bound.
std::string_view NameOfPlace(int16_t usage);

// The game's key for the key at `place`: the key of the action bound there, or -1.
int16_t PlayerKeyAt(const Bindings& keys, int16_t place);
// Whether `code` is one of the game's ten player keys (W A D X T, the arrows, P): those reach the
// game only through a binding, never through the letter a layout prints.
bool IsPlayerKey(int16_t code);

struct BindResult {
  enum class Kind : uint8_t { Same, Bound, Swapped, Refused };
  Kind kind = Kind::Refused;
  int other = -1;  // Swapped: the action that took the old place
};
BindResult Bind(Bindings& keys, Action a, int16_t place);

// What a key means to the game: up to two codes.
struct GameKeys {
  int16_t code[2] = {-1, -1};
  int count = 0;
};
// A key at `place` that types `typed` (a virtual-key code, -1 for none), as every front end reads
// it: the players' keys by place, on any layout. Every other key is read by the symbol it types
// (Space, Escape, the letters of the bonus chord), except that a symbol naming a player key (W A D X
// T P or an arrow) never reaches the game by its letter: on AZERTY the key that types W sits in the Z
// place and moves nobody. A bound key that types K, Q or J gives that letter too, so that the bonus
// chord still works where Q shares its key with the left player's left.
GameKeys GameKeysAt(const Bindings& keys, int16_t place, int16_t typed);

}  // namespace vorlix::settings
