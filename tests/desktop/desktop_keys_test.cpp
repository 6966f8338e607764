// The keyboard's keys to the game's: the players' keys by place on any layout, every other key by
// what it types, and a remapped key in place of its default.
#include <gtest/gtest.h>

#include <vector>

#include "desktop_keys.h"
#include "key_codes.h"

namespace vorlix {
namespace {

std::vector<int16_t> Codes(SDL_Scancode place, SDL_Keycode typed, const settings::Bindings& keys = settings::DefaultBindings()) {
  SDL_Keysym k{};
  k.scancode = place;
  k.sym = typed;
  const settings::GameKeys g = GameKeysOf(k, keys);
  return std::vector<int16_t>(g.code, g.code + g.count);
}

TEST(GameKeys, ThePlayersKeysGoByPlaceAndTheRestByWhatTheyType) {
  using V = std::vector<int16_t>;
  settings::Bindings remapped = settings::DefaultBindings();
  settings::Bind(remapped, settings::Action::LeftUp, static_cast<int16_t>(SDL_SCANCODE_I));
  const struct {
    const char* name;
    SDL_Scancode place;
    SDL_Keycode typed;
    settings::Bindings keys;
    V codes;
  } cases[] = {
      {"QWERTY W", SDL_SCANCODE_W, SDLK_w, settings::DefaultBindings(), V{vk::W}},
      {"QWERTY Up arrow", SDL_SCANCODE_UP, SDLK_UP, settings::DefaultBindings(), V{vk::Up}},
      {"AZERTY: Z in the W place moves up", SDL_SCANCODE_W, SDLK_z, settings::DefaultBindings(), V{vk::W}},
      {"AZERTY: W in the Z place moves nobody", SDL_SCANCODE_Z, SDLK_w, settings::DefaultBindings(), V{}},
      {"AZERTY: Q in the A place moves left and is the chord's Q", SDL_SCANCODE_A, SDLK_q, settings::DefaultBindings(), V{vk::A, vk::Q}},
      {"AZERTY: A in the Q place is nobody's left", SDL_SCANCODE_Q, SDLK_a, settings::DefaultBindings(), V{}},
      {"Dvorak: E in the D place moves right", SDL_SCANCODE_D, SDLK_e, settings::DefaultBindings(), V{vk::D}},
      {"Dvorak: Q in the X place moves down and is the chord's Q", SDL_SCANCODE_X, SDLK_q, settings::DefaultBindings(), V{vk::X, vk::Q}},
      {"K by what it types", SDL_SCANCODE_K, SDLK_k, settings::DefaultBindings(), V{vk::K}},
      {"Space", SDL_SCANCODE_SPACE, SDLK_SPACE, settings::DefaultBindings(), V{vk::Space}},
      {"Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, settings::DefaultBindings(), V{vk::Escape}},
      {"a function key", SDL_SCANCODE_F5, SDLK_F5, settings::DefaultBindings(), V{}},
      {"remapped: I is the left player's up", SDL_SCANCODE_I, SDLK_i, remapped, V{vk::W}},
      {"remapped: W is nobody's", SDL_SCANCODE_W, SDLK_w, remapped, V{}},
  };
  for (const auto& c : cases) EXPECT_EQ(Codes(c.place, c.typed, c.keys), c.codes) << c.name;
}

}  // namespace
}  // namespace vorlix
