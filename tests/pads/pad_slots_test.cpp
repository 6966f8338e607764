// Pads taking and freeing slots, their controls as keys, the stick's hysteresis and the swap chord.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "key_codes.h"
#include "pad_slots.h"

namespace vorlix::pads {
namespace {

using Keys = std::vector<int16_t>;
constexpr int16_t kLeft = vk::Left, kUp = vk::Up, kRight = vk::Right, kDown = vk::Down, kSpace = vk::Space,
                  kEscape = vk::Escape;

std::string Describe(const std::vector<KeyChange>& changes) {
  std::ostringstream s;
  for (const KeyChange& c : changes) s << (c.down ? '+' : '-') << c.pad << ':' << c.key << ' ';
  return s.str();
}

TEST(PadSlots, SlotsInOrderOfArrivalAndFreedSlotsTakenLowestFirst) {
  // Each step: an event, then the slot of pads 1..4 (None for a pad unknown or waiting).
  struct Step {
    char what;  // '+' arrives, '-' leaves
    PadId pad;
    Slot slots[4];
  };
  constexpr Slot R = Slot::RightWell, L = Slot::LeftWell, N = Slot::None;
  const Step steps[] = {
      {'+', 1, {R, N, N, N}},
      {'+', 2, {R, L, N, N}},
      {'+', 3, {R, L, N, N}},  // a third pad waits
      {'+', 1, {R, L, N, N}},  // a pad that is already there changes nothing
      {'-', 1, {N, L, R, N}},  // the waiting pad takes the freed slot
      {'-', 2, {N, N, R, N}},
      {'+', 4, {N, N, R, L}},
      {'-', 3, {N, N, N, L}},
      {'+', 1, {R, N, N, L}},  // a returning pad is a new arrival, in the lowest free slot
      {'-', 9, {R, N, N, L}},  // an unknown pad leaving changes nothing
  };
  PadSlots slots;
  int n = 0;
  for (const Step& s : steps) {
    if (s.what == '+') slots.Added(s.pad);
    else slots.Removed(s.pad);
    for (PadId pad = 1; pad <= 4; ++pad)
      EXPECT_EQ(slots.SlotOf(pad), s.slots[pad - 1]) << "step " << n << ", pad " << pad;
    ++n;
  }
}

TEST(PadSlots, ControlsPressTheKeysOfTheSlotsWell) {
  struct Case {
    Button button;
    Keys right, left;  // keys held by the pad in the right-hand and in the left-hand well
  };
  const Case cases[] = {
      {Button::DpadUp, {kUp}, {vk::W}},         {Button::DpadDown, {kDown}, {vk::X}},
      {Button::DpadLeft, {kLeft}, {vk::A}},     {Button::DpadRight, {kRight}, {vk::D}},
      {Button::Y, {vk::P}, {vk::T}},              {Button::A, {kSpace}, {kSpace}},
      {Button::Start, {kSpace}, {kSpace}},    {Button::B, {kEscape}, {kEscape}},
      {Button::X, {}, {}},                    {Button::Back, {}, {}},
      {Button::Guide, {}, {}},                {Button::LeftShoulder, {}, {}},
      {Button::RightShoulder, {}, {}},        {Button::LeftStick, {}, {}},
  };
  for (const Case& c : cases) {
    PadSlots slots;
    slots.Added(1);
    slots.Added(2);
    const auto pressed = slots.ButtonChanged(1, c.button, true);
    EXPECT_EQ(slots.KeysOf(1), c.right) << static_cast<int>(c.button);
    EXPECT_EQ(pressed.size(), c.right.size());
    slots.ButtonChanged(2, c.button, true);
    EXPECT_EQ(slots.KeysOf(2), c.left) << static_cast<int>(c.button);
    const auto released = slots.ButtonChanged(1, c.button, false);
    EXPECT_EQ(slots.KeysOf(1), Keys{});
    for (const KeyChange& k : released) EXPECT_FALSE(k.down);
    EXPECT_EQ(released.size(), c.right.size());
    // The seam lets a pad hold only the keys it was given a share of.
    const Keys all = PadSlots::AllKeys();
    for (const Keys* keys : {&c.right, &c.left})
      for (int16_t k : *keys) EXPECT_NE(std::find(all.begin(), all.end(), k), all.end()) << k;
  }
}

TEST(PadSlots, StickPressesPastAThirdAndLetsGoBelowAQuarter) {
  struct Move {
    Axis axis;
    int value;
    Keys held;
  };
  const Move moves[] = {
      {Axis::LeftX, 0, {}},
      {Axis::LeftX, 10922, {}},          // just inside the dead zone
      {Axis::LeftX, 10923, {kRight}},    // a third of the range
      {Axis::LeftX, 9000, {kRight}},     // back into the band: still pressed
      {Axis::LeftX, 8192, {kRight}},
      {Axis::LeftX, 8191, {}},           // below a quarter: let go
      {Axis::LeftX, 9000, {}},           // into the band from below: not pressed again
      {Axis::LeftX, 32767, {kRight}},
      {Axis::LeftX, -32768, {kLeft}},    // straight across
      {Axis::LeftX, -8192, {kLeft}},
      {Axis::LeftX, -8191, {}},
      {Axis::LeftY, -20000, {kUp}},      // up is negative
      {Axis::LeftX, 20000, {kUp, kRight}},
      {Axis::LeftY, 20000, {kRight, kDown}},
      {Axis::LeftY, 0, {kRight}},
  };
  PadSlots slots;
  slots.Added(1);
  for (const Move& m : moves) {
    slots.AxisMoved(1, m.axis, m.value);
    EXPECT_EQ(slots.KeysOf(1), m.held) << "axis " << static_cast<int>(m.axis) << " at " << m.value;
  }
}

TEST(PadSlots, StickAndDpadHoldOneKeyTogether) {
  PadSlots slots;
  slots.Added(1);
  EXPECT_EQ(Describe(slots.ButtonChanged(1, Button::DpadLeft, true)), "+1:37 ");
  EXPECT_EQ(Describe(slots.AxisMoved(1, Axis::LeftX, -20000)), "");
  EXPECT_EQ(Describe(slots.ButtonChanged(1, Button::DpadLeft, false)), "");
  EXPECT_EQ(Describe(slots.AxisMoved(1, Axis::LeftX, 0)), "-1:37 ");
}

TEST(PadSlots, LeavingLetsGoOfEverythingAndAWaitingPadPressesAtOnce) {
  PadSlots slots;
  slots.Added(1);
  slots.Added(2);
  slots.Added(3);
  slots.ButtonChanged(1, Button::DpadLeft, true);
  slots.ButtonChanged(1, Button::A, true);
  // The waiting pad's controls hold nothing while it waits.
  EXPECT_EQ(Describe(slots.ButtonChanged(3, Button::DpadUp, true)), "");
  EXPECT_EQ(Describe(slots.Removed(1)), "+3:38 -1:32 -1:37 ");
  EXPECT_EQ(slots.KeysOf(1), Keys{});
  EXPECT_EQ(Describe(slots.Removed(2)), "");
  EXPECT_EQ(Describe(slots.ButtonChanged(3, Button::DpadUp, false)), "-3:38 ");
}

TEST(PadSlots, BackWithAShoulderSwapsSlots) {
  PadSlots slots;
  slots.Added(1);
  slots.Added(2);
  slots.ButtonChanged(1, Button::DpadLeft, true);
  slots.ButtonChanged(2, Button::DpadLeft, true);
  // A shoulder alone, or Back pressed while a shoulder is already held, is no chord.
  EXPECT_EQ(Describe(slots.ButtonChanged(2, Button::RightShoulder, true)), "");
  EXPECT_EQ(Describe(slots.ButtonChanged(2, Button::Back, true)), "");
  EXPECT_EQ(slots.SlotOf(2), Slot::LeftWell);
  slots.ButtonChanged(2, Button::RightShoulder, false);
  // Each pad's held direction moves to its new well; every key is taken up before any let go of.
  EXPECT_EQ(Describe(slots.ButtonChanged(2, Button::LeftShoulder, true)), "+1:65 +2:37 -1:37 -2:65 ");
  EXPECT_EQ(slots.SlotOf(1), Slot::LeftWell);
  EXPECT_EQ(slots.SlotOf(2), Slot::RightWell);
  // Held on, the chord does not swap again; pressed again, it does.
  EXPECT_EQ(Describe(slots.ButtonChanged(2, Button::Back, true)), "");
  slots.ButtonChanged(2, Button::LeftShoulder, false);
  slots.ButtonChanged(2, Button::RightShoulder, true);
  EXPECT_EQ(slots.SlotOf(2), Slot::LeftWell);

  // Alone, a pad moves to the empty slot, and the next pad takes the one it left.
  PadSlots alone;
  alone.Added(5);
  alone.ButtonChanged(5, Button::Back, true);
  alone.ButtonChanged(5, Button::RightShoulder, true);
  EXPECT_EQ(alone.SlotOf(5), Slot::LeftWell);
  alone.Added(6);
  EXPECT_EQ(alone.SlotOf(6), Slot::RightWell);
  // A waiting pad has no slot to swap.
  alone.Added(7);
  alone.ButtonChanged(7, Button::Back, true);
  alone.ButtonChanged(7, Button::LeftShoulder, true);
  EXPECT_EQ(alone.SlotOf(7), Slot::None);
  EXPECT_EQ(alone.SlotOf(5), Slot::LeftWell);
  EXPECT_EQ(alone.SlotOf(6), Slot::RightWell);
}

}  // namespace
}  // namespace vorlix::pads
