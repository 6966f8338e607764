// Pad slots and the keys a pad's controls hold in its slot.
#include "pad_slots.h"

#include <algorithm>
#include <iterator>

#include "key_codes.h"

namespace vorlix::pads {
namespace {

// The keys of a well: up, down, left, right, give up.
struct WellKeys {
  int16_t up, down, left, right, giveUp;
};
constexpr WellKeys kRightWell{vk::Up, vk::Down, vk::Left, vk::Right, vk::P};
constexpr WellKeys kLeftWell{vk::W, vk::X, vk::A, vk::D, vk::T};

const WellKeys& KeysOfSlot(Slot slot) { return slot == Slot::LeftWell ? kLeftWell : kRightWell; }

bool Pressed(const Buttons& buttons, Button b) {
  return buttons[static_cast<std::size_t>(b)];
}

// The new pressed direction (-1, 0, 1) of a stick axis that was `now` and reads `value`.
int StickDirection(int now, int value) {
  if (value <= -kStickPress) return -1;
  if (value >= kStickPress) return 1;
  // Inside the band between the two thresholds a pressed direction stays pressed.
  if (now < 0 && value <= -kStickRelease) return -1;
  if (now > 0 && value >= kStickRelease) return 1;
  return 0;
}

}  // namespace

PadSlots::Pad* PadSlots::Find(PadId pad) {
  const auto it = std::find_if(pads_.begin(), pads_.end(), [pad](const Pad& p) { return p.id == pad; });
  return it == pads_.end() ? nullptr : &*it;
}

const PadSlots::Pad* PadSlots::Find(PadId pad) const { return const_cast<PadSlots*>(this)->Find(pad); }

bool PadSlots::SlotTaken(Slot slot) const {
  return std::any_of(pads_.begin(), pads_.end(), [slot](const Pad& p) { return p.slot == slot; });
}

std::vector<KeyChange> PadSlots::Added(PadId pad) {
  if (Find(pad) != nullptr) return {};
  Pad p;
  p.id = pad;
  pads_.push_back(p);
  return Settle();
}

std::vector<KeyChange> PadSlots::Removed(PadId pad) {
  Pad* p = Find(pad);
  if (p == nullptr) return {};
  p->leaving = true;
  p->slot = Slot::None;
  return Settle();
}

std::vector<KeyChange> PadSlots::ButtonChanged(PadId pad, Button button, bool down) {
  Pad* p = Find(pad);
  if (p == nullptr || button >= Button::Count) return {};
  const bool was = Pressed(p->buttons, button);
  p->buttons[static_cast<std::size_t>(button)] = down;
  const bool shoulder = button == Button::LeftShoulder || button == Button::RightShoulder;
  if (down && !was && shoulder && Pressed(p->buttons, Button::Back) && p->slot != Slot::None) {
    const Slot other = p->slot == Slot::RightWell ? Slot::LeftWell : Slot::RightWell;
    for (Pad& q : pads_)
      if (q.slot == other) q.slot = p->slot;
    p->slot = other;
  }
  return Settle();
}

std::vector<KeyChange> PadSlots::AxisMoved(PadId pad, Axis axis, int value) {
  Pad* p = Find(pad);
  if (p == nullptr) return {};
  int& direction = axis == Axis::LeftX ? p->stickX : p->stickY;
  direction = StickDirection(direction, value);
  return Settle();
}

Slot PadSlots::SlotOf(PadId pad) const {
  const Pad* p = Find(pad);
  return p == nullptr ? Slot::None : p->slot;
}

std::vector<int16_t> PadSlots::KeysOf(PadId pad) const {
  const Pad* p = Find(pad);
  return p == nullptr ? std::vector<int16_t>{} : p->held;
}

std::vector<int16_t> PadSlots::AllKeys() {
  std::vector<int16_t> keys{vk::Space, vk::Escape};
  for (const WellKeys& w : {kRightWell, kLeftWell}) keys.insert(keys.end(), {w.up, w.down, w.left, w.right, w.giveUp});
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::vector<int16_t> PadSlots::Wanted(const Pad& p) {
  std::vector<int16_t> keys;
  if (p.slot == Slot::None) return keys;
  const WellKeys& w = KeysOfSlot(p.slot);
  const auto& b = p.buttons;
  if (Pressed(b, Button::DpadUp) || p.stickY < 0) keys.push_back(w.up);
  if (Pressed(b, Button::DpadDown) || p.stickY > 0) keys.push_back(w.down);
  if (Pressed(b, Button::DpadLeft) || p.stickX < 0) keys.push_back(w.left);
  if (Pressed(b, Button::DpadRight) || p.stickX > 0) keys.push_back(w.right);
  if (Pressed(b, Button::Y)) keys.push_back(w.giveUp);
  if (Pressed(b, Button::A) || Pressed(b, Button::Start)) keys.push_back(vk::Space);
  if (Pressed(b, Button::B)) keys.push_back(vk::Escape);
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::vector<KeyChange> PadSlots::Settle() {
  // Free slots go to waiting pads in order of arrival, the lower slot first.
  for (Slot slot : {Slot::RightWell, Slot::LeftWell}) {
    if (SlotTaken(slot)) continue;
    const auto waiting =
        std::find_if(pads_.begin(), pads_.end(), [](const Pad& p) { return p.slot == Slot::None && !p.leaving; });
    if (waiting != pads_.end()) waiting->slot = slot;
  }
  std::vector<KeyChange> presses, releases;
  for (Pad& p : pads_) {
    const std::vector<int16_t> wanted = Wanted(p);
    std::vector<int16_t> gone, come;
    std::set_difference(p.held.begin(), p.held.end(), wanted.begin(), wanted.end(), std::back_inserter(gone));
    std::set_difference(wanted.begin(), wanted.end(), p.held.begin(), p.held.end(), std::back_inserter(come));
    for (int16_t key : gone) releases.push_back({p.id, key, false});
    for (int16_t key : come) presses.push_back({p.id, key, true});
    p.held = wanted;
  }
  pads_.erase(std::remove_if(pads_.begin(), pads_.end(), [](const Pad& p) { return p.leaving; }), pads_.end());
  // A key that passes from one pad to another (a swap, a waiting pad taking a freed slot) is taken
  // up before it is let go of, so that the game never sees it released in between.
  presses.insert(presses.end(), releases.begin(), releases.end());
  return presses;
}

}  // namespace vorlix::pads
