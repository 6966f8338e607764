// What the player needs to know about the screen at hand: the footer's line, the markers over the
// wells, read from the game and from what the front end knows of who plays.
//
//   Scene scene = SceneOf(g);                  // the screen and mode the game shows
//   scene.computer = {false, true};            // what the front end adds: computer, replay, network
//   DrawFooter(shown, text, FooterHint(scene));
//   auto marks = Markers(scene);               // "CPU 3" over the right well, "" over the left
//
// Rules:
// - The keys named are the ones that act on that screen now: the players' keys as this keyboard
//   labels them (Scene::labels), never the keys of a player the computer, a replay or the peer has.
// - A marker says whose a well is only when it is not simply this keyboard's: "YOU" / "PEER" in
//   network play, "CPU n" for the computer (on the menu too, over the well it will play), "DEMO"
//   or "REPLAY" while a file plays.
// - On the menu the footer says what the selected line means and which keys change it; after one
//   Escape it asks whether to quit.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game.h"
#include "key_places.h"
#include "overlay.h"

namespace vorlix::guide {

enum class Screen : uint8_t { Menu, Play, Result };

struct Scene {
  Screen screen = Screen::Menu;
  int16_t mode = kModeSolo;  // the menu's game mode
  int32_t outcome = 0;       // the game's end code on the result screen (99 once it is shown)
  int16_t stage = 1;
  int16_t menuLine = 1;      // the menu's selected line, 1 (mode) to 6 (speed)
  // The single-player result of a cleared stage, and the stage Space plays next from the result.
  bool cleared = false;
  int16_t nextStage = 1;
  bool quitAsked = false;   // Escape on the menu once: the next Escape quits
  // Who plays: a replay or demo owns the keys; the computer plays these wells at `level`; network
  // play with this machine's well `ownWell`.
  bool replay = false, demo = false, network = false, controls = false;
  bool peerLeft = false;    // network play whose peer has gone: this keyboard plays both wells
  bool watching = false;    // network play only watched: the keys do nothing
  std::array<bool, 2> computer{};
  int level = 3;
  int ownWell = 0;
  std::string netStatus;   // "round trip 38 ms, delay 100 ms"
  std::array<std::string, settings::kActionCount> labels;  // each action's key as this keyboard prints it
  bool pads = false;       // a gamepad is connected
};

// The screen and mode the game shows; the rest of the scene is the front end's to fill in.
Scene SceneOf(const Game& g);
bool TwoPlayer(const Scene& s);
// "W A D X" for the left player, the arrows' labels for the right one (up, left, right, down).
std::string MoveKeys(const Scene& s, int well);
std::string GiveUpKey(const Scene& s, int well);

std::vector<Part> FooterHint(const Scene& s);
std::array<std::string, 2> Markers(const Scene& s);

}  // namespace vorlix::guide
