// Gamepads as players: which well each pad plays, and which keys its buttons and stick hold.
//
// Pads take slots in the order they arrive: the first plays the right-hand well (the arrow keys
// and P, the single player's well), the second the left-hand well (W A D X and T). A pad beyond
// two waits, and takes the lowest slot that frees, earliest waiting pad first. Holding Back and
// pressing a shoulder button moves a pad to the other slot, swapping with the pad there.
//
// The keys a pad holds follow from its slot and the state of its controls, and nothing else:
// after every change PadSlots compares that set with the keys the pad held and reports the
// difference. So a pad that leaves, or loses or changes its slot, lets go of what it held, and
// a waiting pad that gets a slot presses at once what its controls already ask for.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorlix::pads {

using PadId = int32_t;

// The buttons of a game controller, named by their place on the usual layout.
enum class Button : uint8_t {
  A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
  DpadUp, DpadDown, DpadLeft, DpadRight,
  Count
};

using Buttons = std::array<bool, static_cast<std::size_t>(Button::Count)>;

enum class Axis : uint8_t { LeftX, LeftY };

// A stick's range is -32768..32767, negative to the left and up. It presses a direction past a
// third of its range, and lets go again only below a quarter, so a stick resting near the edge
// does not press and release on every small tremble.
constexpr int kStickPress = 10923;
constexpr int kStickRelease = 8192;

// The two wells a pad can play.
enum class Slot : int8_t { None = -1, RightWell = 0, LeftWell = 1 };

struct KeyChange {
  PadId pad;
  int16_t key;  // virtual-key code
  bool down;
};

class PadSlots {
 public:
  // Each returns the key changes that the event causes: presses first, then releases.
  std::vector<KeyChange> Added(PadId pad);
  std::vector<KeyChange> Removed(PadId pad);
  std::vector<KeyChange> ButtonChanged(PadId pad, Button button, bool down);
  std::vector<KeyChange> AxisMoved(PadId pad, Axis axis, int value);

  Slot SlotOf(PadId pad) const;
  // The keys a pad holds now, in increasing code order.
  std::vector<int16_t> KeysOf(PadId pad) const;
  // Every key code a pad may ever hold, in any slot.
  static std::vector<int16_t> AllKeys();

 private:
  struct Pad {
    PadId id = 0;
    Slot slot = Slot::None;
    Buttons buttons{};
    int stickX = 0;  // the direction the stick presses on each axis: -1, 0 or 1
    int stickY = 0;
    std::vector<int16_t> held;  // sorted
    bool leaving = false;       // removed; dropped once its keys are let go of
  };

  Pad* Find(PadId pad);
  const Pad* Find(PadId pad) const;
  bool SlotTaken(Slot slot) const;
  // Brings every pad's held keys in line with its slot and controls.
  std::vector<KeyChange> Settle();
  static std::vector<int16_t> Wanted(const Pad& p);

  std::vector<Pad> pads_;  // in order of arrival
};

}  // namespace vorlix::pads
