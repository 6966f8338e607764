// The controls screen: choosing a line, taking a key for an action, and drawing the list.
#include "controls_screen.h"

#include <algorithm>

namespace vorlix::controls {
namespace {

using settings::Action;
using settings::BindResult;
using settings::InfoOf;

constexpr FontSpec kTitleFont{19, true}, kLineFont{13, false}, kBoldFont{13, true};
constexpr uint32_t kText = Rgb(230, 230, 230), kChosen = Rgb(255, 255, 128), kKey = Rgb(128, 255, 128),
                   kNote = Rgb(255, 200, 120), kHint = Rgb(190, 190, 190);

// Treats a line number as an Action, so it is only meaningful for lines below kDefaultsLine (and
// for a BindResult's other action).
std::string Words(int action) { return std::string(InfoOf(static_cast<Action>(action)).words); }

// Paints each covered pixel in one flat colour with no blending, and skips pixels outside the
// frame, so text running past an edge is clipped.
void Text(Surface& frame, const TextRenderer& text, FontSpec font, uint32_t colour, int32_t x, int32_t y, const std::string& s) {
  const TextMask mask = text.Render(font, s, false);
  for (int32_t j = 0; j < mask.height; ++j)
    for (int32_t i = 0; i < mask.width; ++i)
      if (mask.coverage[static_cast<size_t>(j) * mask.width + i] && frame.Contains(x + i, y + j)) frame.At(x + i, y + j) = colour;
}

}  // namespace

// Works on a copy of the bindings: nothing reaches the caller until it reads keys() after a
// Changed outcome.
void ControlsScreen::Open(const settings::Bindings& keys) {
  open_ = true;
  waiting_ = false;
  cursor_ = 0;
  keys_ = keys;
  message_.clear();
}

// While a key is awaited, every place goes to Take, so an arrow there is bound rather than moving
// the cursor. Up and Down stop at the first and last line without wrapping; other keys do nothing.
ControlsScreen::Outcome ControlsScreen::Press(int16_t place, const LabelOf& label) {
  if (!open_) return Outcome::None;
  if (waiting_) return Take(place, label);
  switch (place) {
    case place::Escape: open_ = false; return Outcome::Closed;
    case place::Up: cursor_ = std::max(0, cursor_ - 1); break;
    case place::Down: cursor_ = std::min(kLines - 1, cursor_ + 1); break;
    case place::Return: case place::KeypadEnter: case place::Space:
      if (cursor_ == kDoneLine) {
        open_ = false;
        return Outcome::Closed;
      }
      // Reports Changed only when some binding differed, so a second press of Defaults triggers no
      // save, though the message is shown again.
      if (cursor_ == kDefaultsLine) {
        const bool changed = keys_ != settings::DefaultBindings();
        keys_ = settings::DefaultBindings();
        message_ = "Every key is back to its default.";
        return changed ? Outcome::Changed : Outcome::None;
      }
      // The next Press goes to Take for the action under the cursor, and the message names that
      // action's current key.
      waiting_ = true;
      message_ = "Press the new key for " + Words(cursor_) + " (Escape: keep " + label(keys_[cursor_]) + ").";
      break;
    default: break;
  }
  return Outcome::None;
}

ControlsScreen::Outcome ControlsScreen::Take(int16_t place, const LabelOf& label) {
  // Cleared first, so after any outcome the following key moves the cursor again.
  waiting_ = false;
  if (place == place::Escape) {
    message_ = "Nothing changed.";
    return Outcome::None;
  }
  const BindResult r = settings::Bind(keys_, static_cast<Action>(cursor_), place);
  switch (r.kind) {
    case BindResult::Kind::Refused:
      message_ = "That key is not for players: take a letter, digit, arrow or keypad key.";
      return Outcome::None;
    case BindResult::Kind::Same:
      message_ = label(place) + " already is " + Words(cursor_) + ".";
      return Outcome::None;
    case BindResult::Kind::Swapped:
      message_ = label(place) + " is now " + Words(cursor_) + "; swapped: " + Words(r.other) + " is " + label(keys_[r.other]) + ".";
      return Outcome::Changed;
    case BindResult::Kind::Bound:
      message_ = label(place) + " is now " + Words(cursor_) + ".";
      return Outcome::Changed;
  }
  // Reached only by a kind outside the four cases above.
  return Outcome::None;
}

void ControlsScreen::Draw(Surface& frame, const TextRenderer& text, const LabelOf& label) const {
  // The game stays visible behind, dimmed to an eighth so that every line reads clearly over it.
  for (uint32_t& p : frame.pixels) p = (p >> 3) & 0x1F1F1F;
  Text(frame, text, kTitleFont, kText, 40, 10, "CONTROLS");
  for (int line = 0; line < kLines; ++line) {
    const int32_t y = 44 + 20 * line + (line >= kDefaultsLine ? 6 : 0);
    const bool chosen = line == cursor_;
    const uint32_t colour = chosen ? kChosen : kText;
    if (chosen) Text(frame, text, kBoldFont, kChosen, 40, y, ">");
    if (line < kDefaultsLine) {
      Text(frame, text, chosen ? kBoldFont : kLineFont, colour, 60, y, Words(line));
      // While a key is awaited, the chosen line shows "?" in the highlight colour instead of its
      // current key.
      const std::string key = chosen && waiting_ ? "?" : label(keys_[line]);
      Text(frame, text, kBoldFont, chosen && waiting_ ? kChosen : kKey, 300, y, key);
    } else {
      Text(frame, text, chosen ? kBoldFont : kLineFont, colour, 60, y, line == kDefaultsLine ? "Defaults" : "Done");
    }
  }
  Text(frame, text, kLineFont, kNote, 40, 300, message_);
  Text(frame, text, kLineFont, kHint, 40, 330, "Up/Down: choose    Enter: change    Escape: close");
}

}  // namespace vorlix::controls
