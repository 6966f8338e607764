// Gamepads on SDL's virtual joysticks driving a game on the virtual clock, each compared with a
// twin game that the keyboard drives with the keys the pads should have pressed.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>

#include "desktop_pads.h"
#include "input_seam.h"
#include "key_codes.h"
#include "state_json.h"

namespace vorlix {
namespace {

using input::EventKind;
constexpr int64_t kClockReading = 7;

// A game started on the seam at virtual time 0, with the keyboard as a source of its own.
struct Session {
  Game g;
  input::InputSeam seam{g};
  Session() { seam.Start(kClockReading); }
  void Key(int64_t at, int16_t key, bool down) {
    seam.Post(input::KeyEvent(at, input::kKeyboard, down ? EventKind::Press : EventKind::Release, key));
  }
  bool Held(int16_t key) const { return g.s.keyState[static_cast<size_t>(key)] != 0; }
};

// One virtual pad of the standard layout, found again by its instance id (device indices shift
// as pads come and go).
class VirtualPad {
 public:
  VirtualPad() {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "virtual pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    id_ = SDL_JoystickGetDeviceInstanceID(index);
  }
  void Button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(Joystick(), b, down ? 1 : 0); }
  void Stick(SDL_GameControllerAxis axis, int value) { SDL_JoystickSetVirtualAxis(Joystick(), axis, static_cast<Sint16>(value)); }
  void Detach() {
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
  }

 private:
  // Opened by the game's pad support on arrival.
  SDL_Joystick* Joystick() const {
    SDL_Joystick* j = SDL_JoystickFromInstanceID(id_);
    EXPECT_NE(j, nullptr) << "the pad was not opened";
    return j;
  }
  SDL_JoystickID id_;
};

constexpr int16_t kSpace = vk::Space, kLeft = vk::Left, kUp = vk::Up, kRight = vk::Right, kDown = vk::Down;

class PadGame : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(pads_.Open(error)) << error;
  }
  void TearDown() override {
    for (VirtualPad& p : attached_) p.Detach();
    Pump();
  }

  // Both games run to `t`; pad changes after this happen at `t`, as key events in the twin do.
  void At(int64_t t) {
    game.seam.AdvanceTo(t);
    twin.seam.AdvanceTo(t);
    now_ = t;
  }
  VirtualPad& Attach() {
    attached_.emplace_back();
    Pump();
    return attached_.back();
  }
  // Hands SDL's controller events to the pad support, stamped with the current virtual time.
  void Pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) pads_.Take(e, now_);
  }
  void Press(VirtualPad& p, SDL_GameControllerButton b) {
    p.Button(b, true);
    Pump();
  }
  void Release(VirtualPad& p, SDL_GameControllerButton b) {
    p.Button(b, false);
    Pump();
  }
  // Both keyboards: the one of the twin, or of the pad game where pads and keyboard play together.
  void TwinKey(int16_t key, bool down) { twin.Key(now_, key, down); }

  // From the menu into a WALL game on both: Right over one menu tick sets the mode, Space starts.
  void StartWall() {
    for (Session* s : {&game, &twin}) {
      s->Key(100, kRight, true);
      s->Key(200, kRight, false);
      s->Key(200, kSpace, true);
      s->Key(300, kSpace, false);
    }
    At(400);
    ASSERT_EQ(game.g.s.optValue[1], kModeWall);
    ASSERT_TRUE(game.g.win.panel(kFeed0).visible) << "no two-player game";
  }
  // The whole state, shown around its first difference when the two differ.
  void ExpectTwins() {
    const std::string a = StateJson(game.g), b = StateJson(twin.g);
    if (a == b) return;
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    const size_t from = at > 80 ? at - 80 : 0;
    ADD_FAILURE() << "the pad game and its keyboard twin differ at character " << at << ":\n  pads:     "
                  << a.substr(from, 160) << "\n  keyboard: " << b.substr(from, 160);
  }

  Session game, twin;

 private:
  DesktopPads pads_{game.seam};
  std::deque<VirtualPad> attached_;  // references stay valid as pads are added
  int64_t now_ = 0;
};

TEST_F(PadGame, OnTheMenuAPadMovesTheCursorAndAddsToTheKeyboard) {
  At(150);
  VirtualPad& pad = Attach();
  Press(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  TwinKey(kDown, true);
  At(250);
  Release(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  TwinKey(kDown, false);
  At(350);
  EXPECT_EQ(game.g.s.menuCursor, 2);
  // The pad's Down and the keyboard's X, one direction: the menu adds them.
  Press(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  game.Key(350, vk::X, true);
  TwinKey(kDown, true);
  TwinKey(vk::X, true);
  At(450);
  Release(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  game.Key(450, vk::X, false);
  TwinKey(kDown, false);
  TwinKey(vk::X, false);
  At(600);
  EXPECT_EQ(game.g.s.menuCursor, 4);
  ExpectTwins();
}

TEST_F(PadGame, FirstPadPlaysTheRightWellSecondTheLeft) {
  StartWall();
  const auto start = game.g.s.posX;
  VirtualPad& first = Attach();
  Press(first, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  TwinKey(kLeft, true);
  At(700);
  Release(first, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  TwinKey(kLeft, false);
  At(800);
  VirtualPad& second = Attach();
  Press(second, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  TwinKey(vk::D, true);
  At(1100);
  Release(second, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  TwinKey(vk::D, false);
  At(1300);
  EXPECT_NE(game.g.s.posX[1], start[1]) << "the right-hand hole did not move";
  EXPECT_NE(game.g.s.posX[0], start[0]) << "the left-hand hole did not move";
  ExpectTwins();
}

TEST_F(PadGame, StickPressesBeyondTheDeadZoneWithHysteresis) {
  StartWall();
  VirtualPad& pad = Attach();
  struct Step {
    int value;
    bool held;  // Left, a play tick later
  };
  const Step steps[] = {
      {-10000, false},  // inside the dead zone
      {-12000, true},   // beyond a third of the range
      {-9000, true},    // back into the band: still held
      {-8000, false},   // below a quarter
      {-9000, false},   // into the band from the middle: not pressed again
      {-32768, true},
      {0, false},
  };
  int64_t t = 400;
  bool twinHeld = false;
  for (const Step& s : steps) {
    pad.Stick(SDL_CONTROLLER_AXIS_LEFTX, s.value);
    Pump();
    if (s.held != twinHeld) TwinKey(kLeft, s.held);
    twinHeld = s.held;
    t += 100;
    At(t);
    EXPECT_EQ(game.Held(kLeft), s.held) << "stick at " << s.value;
    EXPECT_FALSE(game.Held(kRight) || game.Held(kUp) || game.Held(kDown));
  }
  ExpectTwins();
}

TEST_F(PadGame, PadLeavingWhileHoldingADirectionLetsGoAndTheHoleStops) {
  StartWall();
  VirtualPad& pad = Attach();
  Press(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  TwinKey(kLeft, true);
  At(550);
  pad.Detach();
  Pump();
  TwinKey(kLeft, false);
  At(600);
  EXPECT_FALSE(game.Held(kLeft));
  At(800);
  const auto stopped = game.g.s.posX[1];
  At(1200);
  EXPECT_EQ(game.g.s.posX[1], stopped) << "the hole went on moving";
  ExpectTwins();
}

TEST_F(PadGame, AThirdPadWaitsAndTakesTheFreedSlot) {
  StartWall();
  VirtualPad& first = Attach();
  Attach();
  VirtualPad& third = Attach();
  Press(third, SDL_CONTROLLER_BUTTON_DPAD_UP);
  Press(third, SDL_CONTROLLER_BUTTON_A);
  At(500);
  for (int16_t key : {kUp, int16_t{vk::W}, kSpace}) EXPECT_FALSE(game.Held(key)) << key;
  // The first pad leaves: the waiting pad plays the right-hand well with what it holds.
  first.Detach();
  Pump();
  TwinKey(kUp, true);
  TwinKey(kSpace, true);
  At(600);
  EXPECT_TRUE(game.Held(kUp));
  EXPECT_TRUE(game.Held(kSpace));
  Release(third, SDL_CONTROLLER_BUTTON_DPAD_UP);
  Release(third, SDL_CONTROLLER_BUTTON_A);
  TwinKey(kUp, false);
  TwinKey(kSpace, false);
  At(800);
  ExpectTwins();
}

TEST_F(PadGame, BackWithAShoulderSwapsTheWells) {
  StartWall();
  VirtualPad& first = Attach();
  VirtualPad& second = Attach();
  Press(first, SDL_CONTROLLER_BUTTON_BACK);
  Press(first, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
  Release(first, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
  Release(first, SDL_CONTROLLER_BUTTON_BACK);
  // The first pad now plays the left-hand well, the second the right-hand one.
  Press(first, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  Press(second, SDL_CONTROLLER_BUTTON_Y);
  TwinKey(vk::A, true);
  TwinKey(vk::P, true);
  At(450);
  EXPECT_TRUE(game.Held(vk::A));
  EXPECT_FALSE(game.Held(kLeft));
  EXPECT_TRUE(game.Held(vk::P));
  Release(first, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  Release(second, SDL_CONTROLLER_BUTTON_Y);
  TwinKey(vk::A, false);
  TwinKey(vk::P, false);
  At(700);
  // P gave up for the right-hand player: the game is over.
  EXPECT_NE(game.g.s.gameState, 0);
  ExpectTwins();
}

TEST_F(PadGame, KeyboardAndPadHoldOneKeyUntilBothLetGo) {
  StartWall();
  VirtualPad& pad = Attach();
  // Who lets go first: the keyboard, then the pad; then the other way round.
  struct Case {
    bool keyboardFirst;
  };
  int64_t t = 400;
  for (const Case c : {Case{true}, Case{false}}) {
    game.Key(t, kLeft, true);
    Press(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    TwinKey(kLeft, true);
    At(t += 100);
    if (c.keyboardFirst) game.Key(t, kLeft, false);
    else Release(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    At(t += 100);
    EXPECT_TRUE(game.Held(kLeft)) << (c.keyboardFirst ? "keyboard" : "pad") << " let go first";
    if (c.keyboardFirst) Release(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    else game.Key(t, kLeft, false);
    TwinKey(kLeft, false);
    At(t += 100);
    EXPECT_FALSE(game.Held(kLeft));
  }
  ExpectTwins();
}

// While another source holds every key (a replay playing), pads are ignored like the keyboard; once
// it hands the keys back, they play again.
TEST_F(PadGame, PadsPlayOnlyTheKeysTheKeyboardMayPlay) {
  const input::SourceId replay = game.seam.AddSource("replay");
  game.seam.SetOwnerOfAll(replay);
  At(150);
  VirtualPad& pad = Attach();
  Press(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  At(250);
  EXPECT_FALSE(game.Held(kDown));
  Release(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  game.seam.Post(input::KeyEvent(250, replay, EventKind::Leave));
  At(300);
  Press(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  TwinKey(kDown, true);
  At(400);
  EXPECT_TRUE(game.Held(kDown));
  Release(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  TwinKey(kDown, false);
  At(500);
  ExpectTwins();
}

// What a recording sees: every change the pads make, with its time; replayed as key events alone,
// it gives the same game.
TEST_F(PadGame, ObserversSeeEveryPadKeyAndItsReplayIsTheSameGame) {
  struct Log : input::Observer {
    std::vector<input::Change> changes;
    void Started(int64_t, int64_t, const std::vector<float>&, const std::string&) override {}
    void Applied(const input::Change& c) override { changes.push_back(c); }
  } log;
  game.seam.AddObserver(&log);
  StartWall();
  VirtualPad& first = Attach();
  VirtualPad& second = Attach();
  Press(first, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  At(550);
  second.Stick(SDL_CONTROLLER_AXIS_LEFTY, -30000);
  Pump();
  At(700);
  Release(first, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  Press(second, SDL_CONTROLLER_BUTTON_BACK);
  Press(second, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
  At(900);
  second.Detach();
  Pump();
  At(1000);
  Press(first, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  At(1300);
  game.seam.RemoveObserver(&log);
  EXPECT_TRUE(std::any_of(log.changes.begin(), log.changes.end(),
                          [](const input::Change& c) { return c.source != input::kKeyboard; }));

  Session replay;
  for (const input::Change& c : log.changes)
    if (c.kind == input::Change::Kind::Down || c.kind == input::Change::Kind::Up)
      replay.Key(c.at, c.key, c.kind == input::Change::Kind::Down);
  replay.seam.AdvanceTo(1300);
  EXPECT_NE(game.g.s.posX, twin.g.s.posX) << "the pads moved nothing";
  EXPECT_EQ(StateJson(replay.g), StateJson(game.g));
}

}  // namespace
}  // namespace vorlix
