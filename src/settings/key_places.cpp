// The places a player key may take, their names, and the ten actions bound to them.
#include "key_places.h"

#include "key_codes.h"

namespace vorlix::settings {
namespace {

constexpr ActionInfo kActions[kActionCount] = {
    {"left.up", "Left player: up", vk::W, 26},           {"left.down", "Left player: down", vk::X, 27},
    {"left.left", "Left player: left", vk::A, 4},        {"left.right", "Left player: right", vk::D, 7},
    {"left.giveup", "Left player: give up", vk::T, 23},  {"right.up", "Right player: up", vk::Up, 82},
    {"right.down", "Right player: down", vk::Down, 81},  {"right.left", "Right player: left", vk::Left, 80},
    {"right.right", "Right player: right", vk::Right, 79}, {"right.giveup", "Right player: give up", vk::P, 19},
};

// USB HID usages of the keyboard page, named as a US keyboard prints them.
constexpr Place kPlaces[] = {
    {4, "A"}, {5, "B"}, {6, "C"}, {7, "D"}, {8, "E"}, {9, "F"}, {10, "G"}, {11, "H"}, {12, "I"},
    {13, "J"}, {14, "K"}, {15, "L"}, {16, "M"}, {17, "N"}, {18, "O"}, {19, "P"}, {20, "Q"}, {21, "R"},
    {22, "S"}, {23, "T"}, {24, "U"}, {25, "V"}, {26, "W"}, {27, "X"}, {28, "Y"}, {29, "Z"},
    {30, "1"}, {31, "2"}, {32, "3"}, {33, "4"}, {34, "5"}, {35, "6"}, {36, "7"}, {37, "8"}, {38, "9"}, {39, "0"},
    {45, "Minus"}, {46, "Equals"}, {47, "LeftBracket"}, {48, "RightBracket"}, {49, "Backslash"},
    {51, "Semicolon"}, {52, "Apostrophe"}, {53, "Grave"}, {54, "Comma"}, {55, "Period"}, {56, "Slash"},
    {73, "Insert"}, {74, "Home"}, {75, "PageUp"}, {76, "Delete"}, {77, "End"}, {78, "PageDown"},
    {79, "Right"}, {80, "Left"}, {81, "Down"}, {82, "Up"},
    {84, "KeypadDivide"}, {85, "KeypadMultiply"}, {86, "KeypadMinus"}, {87, "KeypadPlus"},
    {89, "Keypad1"}, {90, "Keypad2"}, {91, "Keypad3"}, {92, "Keypad4"}, {93, "Keypad5"},
    {94, "Keypad6"}, {95, "Keypad7"}, {96, "Keypad8"}, {97, "Keypad9"}, {98, "Keypad0"}, {99, "KeypadPeriod"},
    {100, "NonUSBackslash"},
};

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

const ActionInfo& InfoOf(Action a) { return kActions[static_cast<int>(a)]; }

Bindings DefaultBindings() {
  Bindings keys{};
  for (int i = 0; i < kActionCount; ++i) keys[i] = kActions[i].place;
  return keys;
}

int16_t PlaceNamed(std::string_view name) {
  for (const Place& p : kPlaces)
    if (SameName(p.name, name)) return p.usage;
  return -1;
}

std::string_view NameOfPlace(int16_t usage) {
  for (const Place& p : kPlaces)
    if (p.usage == usage) return p.name;
  return {};
}

int16_t PlayerKeyAt(const Bindings& keys, int16_t place) {
  for (int i = 0; i < kActionCount; ++i)
    if (keys[i] == place) return kActions[i].code;
  return -1;
}

bool IsPlayerKey(int16_t code) {
  for (const ActionInfo& a : kActions)
    if (a.code == code) return true;
  return false;
}

BindResult Bind(Bindings& keys, Action a, int16_t place) {
  const int i = static_cast<int>(a);
  if (NameOfPlace(place).empty()) return {BindResult::Kind::Refused};
  if (keys[i] == place) return {BindResult::Kind::Same};
  for (int j = 0; j < kActionCount; ++j)
    if (j != i && keys[j] == place) {
      keys[j] = keys[i];
      keys[i] = place;
      return {BindResult::Kind::Swapped, j};
    }
  keys[i] = place;
  return {BindResult::Kind::Bound};
}

GameKeys GameKeysAt(const Bindings& keys, int16_t place, int16_t typed) {
  GameKeys out;
  if (const int16_t bound = PlayerKeyAt(keys, place); bound >= 0) {
    out.code[out.count++] = bound;
    if (typed == vk::K || typed == vk::Q || typed == vk::J) out.code[out.count++] = typed;
  } else if (typed >= 0 && !IsPlayerKey(typed)) {
    out.code[out.count++] = typed;
  }
  return out;
}

}  // namespace vorlix::settings
