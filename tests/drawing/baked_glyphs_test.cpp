// The baked glyphs against the font engine they were baked from: every mask the game can ask
// for (all fonts, both kinds of edge) must equal what SDL2_ttf renders from Liberation Sans with
// the same library versions, pixel for pixel. With other versions the baked data stands on its
// own and the comparison is skipped.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "assets.h"
#include "text.h"

#ifndef VORLIX_FONT_DIR
#error "VORLIX_FONT_DIR must name the folder of LiberationSans-Regular.ttf"
#endif

namespace vorlix {
namespace {

// The versions the glyphs were baked with, as the baker wrote them after its magic.
std::string BakedVersions() {
  const auto bytes = AssetBytes(Asset::Glyphs);
  const size_t length = bytes[8] | (bytes[9] << 8);
  return std::string(bytes.begin() + 10, bytes.begin() + 10 + static_cast<std::ptrdiff_t>(length));
}

// The versions SDL2_ttf runs on (the font engine must have been started).
std::string LinkedVersions() {
  int ftMajor = 0, ftMinor = 0, ftPatch = 0, hbMajor = 0, hbMinor = 0, hbPatch = 0;
  TTF_GetFreeTypeVersion(&ftMajor, &ftMinor, &ftPatch);
  TTF_GetHarfBuzzVersion(&hbMajor, &hbMinor, &hbPatch);
  return "FreeType " + std::to_string(ftMajor) + "." + std::to_string(ftMinor) + "." + std::to_string(ftPatch) +
         ", HarfBuzz " + std::to_string(hbMajor) + "." + std::to_string(hbMinor) + "." + std::to_string(hbPatch);
}

// What the game rendered before its glyphs were baked: SDL2_ttf's blended or solid surface,
// its alpha as coverage.
TextMask EngineMask(TTF_Font* font, const std::string& text, bool antialiased) {
  TextMask mask;
  const SDL_Color white{255, 255, 255, 255};
  SDL_Surface* rendered = antialiased ? TTF_RenderUTF8_Blended(font, text.c_str(), white)
                                      : TTF_RenderUTF8_Solid(font, text.c_str(), white);
  if (!rendered) return mask;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(rendered);
  mask.width = argb->w;
  mask.height = argb->h;
  for (int y = 0; y < argb->h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
    for (int x = 0; x < argb->w; ++x) {
      const uint32_t alpha = row[x] >> 24;
      mask.coverage.push_back(static_cast<uint8_t>(antialiased ? alpha : (alpha >= 128 ? 255 : 0)));
    }
  }
  SDL_FreeSurface(argb);
  return mask;
}

// Everything the layout shows, every pair of characters (the kerning), numbers, and random lines.
std::vector<std::string> Texts() {
  std::vector<std::string> texts = {"GAME  MODE", "Block Type", "Stage(1-20)", "Setting(16-39)", "Select(1-8)",
                                    "Speed(1-9)", "[ V ]  W    B", "VORLIX", "WALL", "BINGO", "W I N", "LOSER",
                                    "GIVE UP", "GAME OVER", "CLEAR!", "DRAW", "Bingo", "Label6", "99",
                                    "Hit [ k ]+[ q ]+[ j ] Key !", " ", "  ", "j", "_", "-1"};
  for (int n = 0; n <= 1000; ++n) texts.push_back(std::to_string(n));
  for (char a = 32; a < 127; ++a)
    for (char b = 32; b < 127; ++b) texts.push_back({a, b});
  std::mt19937 rng(7);
  for (int i = 0; i < 1500; ++i) {
    std::string line(1 + rng() % 30, ' ');
    for (char& c : line) c = static_cast<char>(32 + rng() % 95);
    texts.push_back(line);
  }
  return texts;
}

TEST(BakedGlyphs, EqualTheFontEngineForEveryFontAndText) {
  ASSERT_EQ(TTF_Init(), 0);
  if (BakedVersions() != LinkedVersions()) {
    TTF_Quit();
    GTEST_SKIP() << "baked with " << BakedVersions() << ", this machine has " << LinkedVersions();
  }
  const TextRenderer baked(AssetBytes(Asset::Glyphs));
  const std::vector<std::string> texts = Texts();
  for (const FontSpec fontSpec : {FontSpec{21, true}, FontSpec{21, false}, FontSpec{19, true}, FontSpec{13, true},
                              FontSpec{13, false}}) {
    const std::string file = std::string(VORLIX_FONT_DIR) + (fontSpec.bold ? "/LiberationSans-Bold.ttf" : "/LiberationSans-Regular.ttf");
    TTF_Font* font = TTF_OpenFont(file.c_str(), fontSpec.pixels);
    ASSERT_NE(font, nullptr) << TTF_GetError();
    int differing = 0;
    for (const bool antialiased : {true, false}) {
      for (const std::string& text : texts) {
        const TextMask want = EngineMask(font, text, antialiased);
        const TextMask got = baked.Render(fontSpec, text, antialiased);
        if (got.width == want.width && got.height == want.height && got.coverage == want.coverage) continue;
        ADD_FAILURE() << fontSpec.pixels << " px " << (fontSpec.bold ? "bold" : "regular")
                      << (antialiased ? " smooth" : " hard") << " '" << text << "': baked " << got.width << "x"
                      << got.height << ", engine " << want.width << "x" << want.height;
        if (++differing == 10) break;
      }
    }
    TTF_CloseFont(font);
  }
  TTF_Quit();
}

// Damaged data is refused with a reason, never read past its end.
TEST(BakedGlyphs, RefuseDamagedData) {
  const auto whole = AssetBytes(Asset::Glyphs);
  const std::vector<uint8_t> bytes(whole.begin(), whole.end());
  for (const size_t cut : {size_t{0}, size_t{7}, size_t{12}, bytes.size() / 2, bytes.size() - 1}) {
    const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_THROW(TextRenderer{part}, std::runtime_error) << "cut at " << cut;
  }
  std::vector<uint8_t> wrongMagic = bytes;
  wrongMagic[0] = 'X';
  EXPECT_THROW(TextRenderer{wrongMagic}, std::runtime_error);
  const TextRenderer baked(whole);
  EXPECT_THROW(baked.Render(FontSpec{12, false}, "1", true), std::runtime_error);
  EXPECT_EQ(baked.Render(FontSpec{13, false}, "", true).width, 0);
}

}  // namespace
}  // namespace vorlix
