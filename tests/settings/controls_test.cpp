// The controls screen: picking an action and giving it a key, swaps and refusals with their words,
// the defaults, and the file's view of the keys.
#include <gtest/gtest.h>

#include <string>

#include "controls_screen.h"
#include "key_places.h"
#include "settings_text.h"

namespace vorlix::controls {
namespace {

using settings::Action;
using settings::PlaceNamed;

// Labels as an AZERTY keyboard prints them on the US places it moves.
std::string Azerty(int16_t place) {
  const std::string us(settings::NameOfPlace(place));
  if (us == "W") return "Z";
  if (us == "A") return "Q";
  if (us == "Q") return "A";
  if (us == "Z") return "W";
  return us;
}

// Opens the screen and changes the key of the action on `line` to `place`.
ControlsScreen::Outcome Change(ControlsScreen& screen, int line, int16_t place) {
  while (screen.cursor() < line) screen.Press(place::Down, Azerty);
  while (screen.cursor() > line) screen.Press(place::Up, Azerty);
  EXPECT_EQ(screen.Press(place::Return, Azerty), ControlsScreen::Outcome::None);
  EXPECT_TRUE(screen.waiting());
  return screen.Press(place, Azerty);
}

TEST(ControlsScreen, AKeyIsTakenSwappedRefusedOrKeptWithAWordForEach) {
  const settings::Bindings defaults = settings::DefaultBindings();
  const struct {
    const char* name;
    int line;
    int16_t place;
    ControlsScreen::Outcome outcome;
    const char* message;
    int changedLine, otherLine;  // -1: none
    int16_t otherPlace;
  } cases[] = {
      {"a free key", 0, PlaceNamed("I"), ControlsScreen::Outcome::Changed, "I is now Left player: up.", 0, -1, 0},
      {"the key of another action", 0, PlaceNamed("A"), ControlsScreen::Outcome::Changed,
       "Q is now Left player: up; swapped: Left player: left is Z.", 0, 2, PlaceNamed("W")},
      {"its own key", 3, PlaceNamed("D"), ControlsScreen::Outcome::None, "D already is Left player: right.", -1, -1, 0},
      {"Space", 9, place::Space, ControlsScreen::Outcome::None,
       "That key is not for players: take a letter, digit, arrow or keypad key.", -1, -1, 0},
      {"Escape while waiting", 5, place::Escape, ControlsScreen::Outcome::None, "Nothing changed.", -1, -1, 0},
      {"an arrow for the left player", 4, place::Left, ControlsScreen::Outcome::Changed,
       "Left is now Left player: give up; swapped: Right player: left is T.", 4, 7, PlaceNamed("T")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ControlsScreen screen;
    screen.Open(defaults);
    EXPECT_EQ(Change(screen, c.line, c.place), c.outcome);
    EXPECT_EQ(screen.message(), c.message);
    EXPECT_TRUE(screen.open());
    EXPECT_FALSE(screen.waiting());
    for (int a = 0; a < settings::kActionCount; ++a) {
      const int16_t expected = a == c.changedLine ? c.place : a == c.otherLine ? c.otherPlace : defaults[a];
      EXPECT_EQ(screen.keys()[a], expected) << "action " << a;
    }
  }
}

TEST(ControlsScreen, DefaultsRestoresEveryKeyAndDoneOrEscapeCloses) {
  ControlsScreen screen;
  settings::Bindings keys = settings::DefaultBindings();
  settings::Bind(keys, Action::RightUp, PlaceNamed("Keypad8"));
  settings::Bind(keys, Action::LeftUp, PlaceNamed("I"));
  screen.Open(keys);
  while (screen.cursor() < ControlsScreen::kDefaultsLine) screen.Press(place::Down, Azerty);
  EXPECT_EQ(screen.Press(place::Return, Azerty), ControlsScreen::Outcome::Changed);
  EXPECT_EQ(screen.keys(), settings::DefaultBindings());
  EXPECT_EQ(screen.Press(place::Space, Azerty), ControlsScreen::Outcome::None);  // nothing left to restore
  screen.Press(place::Down, Azerty);
  screen.Press(place::Down, Azerty);  // stays on the last line
  EXPECT_EQ(screen.cursor(), ControlsScreen::kDoneLine);
  EXPECT_EQ(screen.Press(place::KeypadEnter, Azerty), ControlsScreen::Outcome::Closed);
  EXPECT_FALSE(screen.open());
  screen.Open(keys);
  EXPECT_EQ(screen.Press(place::Escape, Azerty), ControlsScreen::Outcome::Closed);
  EXPECT_EQ(screen.keys(), keys);
}

TEST(KeyPlaces, EachPlaceHasOneNameThatReadsBackAndTheDefaultsAreTheManualsKeys) {
  for (int16_t usage = 0; usage < 256; ++usage) {
    const std::string_view name = settings::NameOfPlace(usage);
    if (!name.empty()) {
      EXPECT_EQ(PlaceNamed(name), usage) << name;
    }
  }
  EXPECT_EQ(PlaceNamed("keypad8"), PlaceNamed("Keypad8"));
  EXPECT_EQ(PlaceNamed("Space"), -1);
  EXPECT_EQ(PlaceNamed("Escape"), -1);
  const char* manual[] = {"W", "X", "A", "D", "T", "Up", "Down", "Left", "Right", "P"};
  const int16_t codes[] = {'W', 'X', 'A', 'D', 'T', 38, 40, 37, 39, 'P'};
  const settings::Bindings keys = settings::DefaultBindings();
  for (int a = 0; a < settings::kActionCount; ++a) {
    EXPECT_EQ(settings::NameOfPlace(keys[a]), manual[a]);
    EXPECT_EQ(settings::PlayerKeyAt(keys, keys[a]), codes[a]);
    EXPECT_TRUE(settings::IsPlayerKey(codes[a]));
  }
  EXPECT_FALSE(settings::IsPlayerKey('Q'));
  EXPECT_FALSE(settings::IsPlayerKey(32));
}

}  // namespace
}  // namespace vorlix::controls
