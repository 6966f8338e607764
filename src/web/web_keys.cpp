// KeyboardEvent.code names to USB usages, and KeyboardEvent.key values to virtual-key codes.
#include "web_keys.h"

#include "key_codes.h"

namespace vorlix::web {
namespace {

// One entry per browser code: its place number, which is returned as it stands.
struct Named {
  std::string_view code;
  int16_t usage;
};

// Every place a player key may take (settings::kPlaces) under the name the browser gives it.
constexpr Named kCodes[] = {
    {"Minus", 45}, {"Equal", 46}, {"BracketLeft", 47}, {"BracketRight", 48}, {"Backslash", 49},
    {"Semicolon", 51}, {"Quote", 52}, {"Backquote", 53}, {"Comma", 54}, {"Period", 55}, {"Slash", 56},
    {"Insert", 73}, {"Home", 74}, {"PageUp", 75}, {"Delete", 76}, {"End", 77}, {"PageDown", 78},
    {"ArrowRight", 79}, {"ArrowLeft", 80}, {"ArrowDown", 81}, {"ArrowUp", 82},
    {"NumpadDivide", 84}, {"NumpadMultiply", 85}, {"NumpadSubtract", 86}, {"NumpadAdd", 87},
    {"Numpad1", 89}, {"Numpad2", 90}, {"Numpad3", 91}, {"Numpad4", 92}, {"Numpad5", 93},
    {"Numpad6", 94}, {"Numpad7", 95}, {"Numpad8", 96}, {"Numpad9", 97}, {"Numpad0", 98}, {"NumpadDecimal", 99},
    {"IntlBackslash", 100},
};

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

int16_t PlaceOfCode(std::string_view code) {
  // KeyA..KeyZ map to 4..29 by the letter's offset. For example, "KeyW" gives 4 + ('W' - 'A') = 4
  // + 22 = 26. Lower-case or longer names fall through to the later checks.
  if (code.size() == 4 && StartsWith(code, "Key") && code[3] >= 'A' && code[3] <= 'Z') return static_cast<int16_t>(4 + code[3] - 'A');
  // The digit row runs 1..9 then 0.
  if (code.size() == 6 && StartsWith(code, "Digit") && code[5] >= '0' && code[5] <= '9')
    return static_cast<int16_t>(code[5] == '0' ? 39 : 30 + code[5] - '1');
  // Neither a letter nor a digit (for reference, "Digit1" gives 30 and "Digit0" gives 39 above):
  // the code is searched for linearly in kCodes.
  for (const Named& n : kCodes)
    if (n.code == code) return n.usage;
  // Returned for any other code, such as "F1", "Enter" or an empty string.
  return -1;
}

// A single character is upper-cased and kept only if it is a space, a letter or a digit. So "z"
// and "Z" both give KeyCodeOf("Z"), while "-" gives -1. Longer values must match a kOthers key
// exactly and are translated to the name KeyCodeOf takes, for example "ArrowLeft" becomes "Left".
int16_t TypedKeyOf(std::string_view key) {
  if (key.size() == 1) {
    char c = key[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == ' ') return KeyCodeOf("Space");
    // The view points at the local c, so it is valid only for the length of this call.
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return KeyCodeOf(std::string_view(&c, 1));
    return -1;
  }
  static constexpr struct {
    std::string_view key, name;
  } kOthers[] = {{"Escape", "Escape"}, {"ArrowLeft", "Left"}, {"ArrowUp", "Up"}, {"ArrowRight", "Right"}, {"ArrowDown", "Down"}};
  for (const auto& k : kOthers)
    if (key == k.key) return KeyCodeOf(k.name);
  return -1;
}

}  // namespace vorlix::web
