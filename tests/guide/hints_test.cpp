// The footer's line and the markers for each screen: what the player reads, written out by hand.
#include <gtest/gtest.h>

#include "footer_words.h"
#include "hints.h"

namespace vorlix::guide {
namespace {

// A scene on the given screen and mode, with ten key labels standing in for the bound keys in the
// order of the actions; the cases below change only the fields they test.
Scene With(Screen screen, int16_t mode) {
  Scene s;
  s.screen = screen;
  s.mode = mode;
  s.labels = {"W", "X", "A", "D", "T", "Up", "Down", "Left", "Right", "P"};
  return s;
}

TEST(Hints, EachScreenNamesTheKeysThatActOnIt) {
  struct Case {
    const char* what;
    Scene scene;
    const char* line;
  };
  // The French labels differ only in the first and third places, so the WALL line must read Z Q D
  // X from the labels rather than fixed letters.
  Scene french = With(Screen::Play, kModeWall);
  french.labels = {"Z", "X", "Q", "D", "T", "Up", "Down", "Left", "Right", "P"};
  // With the computer on the left in BINGO, the left player's keys W A D X and T are dropped from
  // the line, leaving the arrows and P.
  Scene cpuLeft = With(Screen::Play, kModeBingo);
  cpuLeft.computer = {true, false};
  Scene cpuBoth = With(Screen::Play, kModeWall);
  cpuBoth.computer = {true, true};
  Scene menuWithKeys = With(Screen::Menu, kModeSolo);
  menuWithKeys.controls = true;
  // A solo result with outcome 99 and cleared set offers the next stage; nextStage 8 gives "next
  // stage" and nextStage 1 gives "back to stage 1", as after the twentieth stage.
  Scene cleared = With(Screen::Result, kModeSolo);
  cleared.outcome = 99;
  cleared.cleared = true;
  cleared.nextStage = 8;
  Scene lastCleared = cleared;
  lastCleared.nextStage = 1;
  // menuLine 4 picks the Setting line and 6 the Speed line; left unset, the menu shows the Mode
  // line.
  Scene setting = With(Screen::Menu, kModeWall);
  setting.menuLine = 4;
  Scene speed = With(Screen::Menu, kModeWall);
  speed.menuLine = 6;
  Scene quit = With(Screen::Menu, kModeSolo);
  quit.quitAsked = true;
  Scene lost = With(Screen::Result, kModeSolo);
  lost.outcome = 1;
  Scene replay = With(Screen::Play, kModeWall);
  replay.replay = true;
  Scene demo = With(Screen::Result, kModeSolo);
  demo.replay = demo.demo = true;
  // In network play the round-trip status takes the place of the pause and help parts at the end
  // of the line.
  Scene net = With(Screen::Play, kModeWall);
  net.network = true;
  net.netStatus = "round trip 38 ms, delay 100 ms";
  Scene watched = With(Screen::Result, kModeWall);
  watched.network = watched.watching = true;
  watched.netStatus = "round trip 38 ms";
  const Case cases[] = {
      {"menu", With(Screen::Menu, kModeSolo), "Mode: V alone, W WALL or B BINGO for two    Left Right change    Space starts    F1 help"},
      {"menu with saved keys", menuWithKeys, "Mode: V alone, W WALL or B BINGO for two    Left Right change    Space starts    F1 help"},
      {"menu, the Setting line", setting, "Setting: how many blocks, 16 to 39    Left Right change    Space starts    F1 help"},
      {"menu, the Speed line", speed, "Speed: 1 is the fastest, 9 the slowest    Left Right change    Space starts    F1 help"},
      {"menu after one Escape", quit, "Esc again quits    any other key stays"},
      {"VORLIX", With(Screen::Play, kModeSolo), "arrows slide a block into the hole    P gives up    Esc menu    Pause pause    F1 help"},
      {"WALL", With(Screen::Play, kModeWall), "W A D X / arrows move    T / P give up    Esc menu    Pause pause    F1 help"},
      {"WALL on a French keyboard", french, "Z Q D X / arrows move    T / P give up    Esc menu    Pause pause    F1 help"},
      {"BINGO against the computer", cpuLeft, "arrows move    P gives up    Esc menu    Pause pause    F1 help"},
      {"computer against computer", cpuBoth, "Computer against computer    Esc ends it    Pause pause    F1 help"},
      {"a stage cleared", cleared, "Space next stage    Esc menu    F1 help"},
      {"the twentieth stage cleared", lastCleared, "Space back to stage 1    Esc menu    F1 help"},
      {"a stage lost", lost, "Space try again    Esc menu    F1 help"},
      {"a two-player result", With(Screen::Result, kModeBingo), "Space next game    Esc menu    F1 help"},
      {"a replay", replay, "Replay: the keyboard takes over where it ends    Pause pause    F1 help"},
      {"a demo", demo, "Demo: watch; the keyboard takes over once the stage is cleared    Pause pause    F1 help"},
      {"network play", net, "W A D X or arrows move    T or P gives up    Esc menu    round trip 38 ms, delay 100 ms"},
      {"network play only watched", watched, "Watching: the keys do nothing    round trip 38 ms"},
  };
  // Words joins the parts' text, so fonts and colours are ignored and only what the player reads
  // is compared.
  for (const Case& c : cases) EXPECT_EQ(Words(FooterHint(c.scene)), c.line) << c.what;
}

TEST(Hints, NoLineOffersAPauseInNetworkPlayOrEscapeBackToTheMenuOnTheMenu) {
  for (int16_t mode : {kModeSolo, kModeWall, kModeBingo})
    for (Screen screen : {Screen::Menu, Screen::Play, Screen::Result}) {
      Scene s = With(screen, mode);
      // Escape is checked on the menu only before network is set; the pause check then runs on the
      // same scene with network on, for every mode and screen.
      if (screen == Screen::Menu) {
        EXPECT_EQ(Words(FooterHint(s)).find("Esc"), std::string::npos);
      }
      s.network = true;
      EXPECT_EQ(Words(FooterHint(s)).find("Pause"), std::string::npos) << int(mode) << " " << int(screen);
    }
}

// Markers gives one string per well, left then right; an empty string means that well is not
// marked.
TEST(Hints, AWellIsMarkedOnlyWhenItIsNotSimplyThisKeyboards) {
  struct Case {
    const char* what;
    Scene scene;
    std::array<std::string, 2> marks;
  };
  Scene cpu = With(Screen::Play, kModeWall);
  cpu.computer = {false, true};
  // Level 4 shows only over the computer's well, as "CPU 4"; the left well, played at this
  // keyboard, stays unmarked.
  cpu.level = 4;
  Scene cpuSolo = With(Screen::Play, kModeSolo);
  cpuSolo.computer = {true, true};  // chosen, but the computer does not play VORLIX
  Scene netGuest = With(Screen::Result, kModeBingo);
  netGuest.network = true;
  // ownWell 1 makes the right well the guest's own, marked YOU, and the left the host's, marked
  // PEER.
  netGuest.ownWell = 1;
  Scene netSolo = With(Screen::Play, kModeSolo);
  netSolo.network = true;
  Scene replay = With(Screen::Play, kModeWall);
  replay.replay = true;
  Scene demo = With(Screen::Play, kModeSolo);
  demo.replay = demo.demo = true;
  Scene menu = With(Screen::Menu, kModeWall);
  // The level is left as the Scene sets it, and the expected marks show it as CPU 3.
  menu.computer = {true, true};
  Scene menuRight = With(Screen::Menu, kModeBingo);
  menuRight.computer = {false, true};
  menuRight.level = 5;
  Scene menuSolo = With(Screen::Menu, kModeSolo);
  menuSolo.computer = {true, false};
  Scene watching = With(Screen::Play, kModeWall);
  watching.network = watching.watching = true;
  const Case cases[] = {
      {"two players at one keyboard", With(Screen::Play, kModeWall), {"", ""}},
      {"the computer on the right", cpu, {"", "CPU 4"}},
      {"the computer chosen for VORLIX", cpuSolo, {"", ""}},
      {"the guest in network play", netGuest, {"PEER", "YOU"}},
      {"the host in a network VORLIX game", netSolo, {"", "PEER"}},
      {"a replay", replay, {"REPLAY", "REPLAY"}},
      {"a demo of one well", demo, {"", "DEMO"}},
      {"the menu, the computer chosen for both wells", menu, {"CPU 3", "CPU 3"}},
      {"the menu, the computer chosen for the right well", menuRight, {"", "CPU 5"}},
      {"the menu in VORLIX, which the computer does not play", menuSolo, {"", ""}},
      {"a game only watched", watching, {"WATCHING", "WATCHING"}},
  };
  // The array comparison checks both wells at once, so a mark on the wrong side fails the case.
  for (const Case& c : cases) EXPECT_EQ(Markers(c.scene), c.marks) << c.what;
}

}  // namespace
}  // namespace vorlix::guide
