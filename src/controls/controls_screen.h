// The controls screen: a player picks one of the ten actions and presses the key it should have.
// Drawn by the front end over the game's frame, never into it; the keys it changes are saved by the
// front end in the settings.
//
//   ControlsScreen screen;
//   screen.Open(settings.keys);
//   if (screen.Press(place, label) == ControlsScreen::Outcome::Changed) save(screen.keys());
//   screen.Draw(frame, text, label);          // over the composed frame
//
// Rules:
// - Keys are places (key_places.h). The arrows Up and Down move the cursor, Return or
//   Space picks the line under it, Escape closes the screen.
// - A picked action takes the next key pressed: Escape instead leaves it as it was; a key that
//   another action has is swapped with it, and a key that cannot be a player's (Space, Return, a
//   function key) is refused; a line under the list says what happened, naming keys by `label`.
// - "Defaults" gives every action its default key; "Done" closes like Escape.
#pragma once
#include <functional>
#include <string>

#include "key_places.h"
#include "surface.h"
#include "text.h"

namespace vorlix::controls {

// Places of the screen's own keys (USB HID usages, as key_places.h).
namespace place {
constexpr int16_t Return = 40, Escape = 41, Space = 44, Right = 79, Left = 80, Down = 81, Up = 82, KeypadEnter = 88;
}

// The text a layout prints on the key at a place.
using LabelOf = std::function<std::string(int16_t place)>;

class ControlsScreen {
 public:
  static constexpr int kDefaultsLine = settings::kActionCount, kDoneLine = kDefaultsLine + 1, kLines = kDoneLine + 1;
  enum class Outcome { None, Changed, Closed };

  void Open(const settings::Bindings& keys);
  bool open() const { return open_; }
  Outcome Press(int16_t place, const LabelOf& label);

  const settings::Bindings& keys() const { return keys_; }
  int cursor() const { return cursor_; }
  bool waiting() const { return waiting_; }
  const std::string& message() const { return message_; }

  void Draw(Surface& frame, const TextRenderer& text, const LabelOf& label) const;

 private:
  Outcome Take(int16_t place, const LabelOf& label);

  bool open_ = false, waiting_ = false;
  int cursor_ = 0;
  settings::Bindings keys_{};
  std::string message_;
};

}  // namespace vorlix::controls
