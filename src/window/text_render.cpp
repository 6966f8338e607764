// Glyph rasterising through SDL2_ttf from fonts held in memory.
#include <SDL.h>
#include <SDL_ttf.h>

#include <stdexcept>

#include "text.h"

namespace vorlix {

TextRenderer::TextRenderer(std::span<const uint8_t> regular, std::span<const uint8_t> bold)
    : regular_(regular), bold_(bold) {
  // TTF_Init counts its callers, so every renderer may init and quit on its own.
  if (TTF_Init() != 0) throw std::runtime_error(std::string("cannot start the font engine: ") + TTF_GetError());
}

TextRenderer::~TextRenderer() {
  for (auto& [key, font] : fonts_) TTF_CloseFont(static_cast<TTF_Font*>(font));
  TTF_Quit();
}

void* TextRenderer::OpenFont(FontSpec wanted) {
  auto found = fonts_.find(wanted);
  if (found != fonts_.end()) return found->second;
  const auto bytes = wanted.bold ? bold_ : regular_;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  TTF_Font* font = rw ? TTF_OpenFontRW(rw, 1, wanted.pixels) : nullptr;
  if (!font) throw std::runtime_error(std::string("cannot open the embedded font: ") + TTF_GetError());
  fonts_[wanted] = font;
  return font;
}

TextMask TextRenderer::Render(FontSpec wanted, const std::string& text, bool antialiased) {
  TextMask mask;
  if (text.empty()) return mask;
  auto* font = static_cast<TTF_Font*>(OpenFont(wanted));
  const SDL_Color white{255, 255, 255, 255};
  SDL_Surface* rendered = antialiased ? TTF_RenderUTF8_Blended(font, text.c_str(), white)
                                      : TTF_RenderUTF8_Solid(font, text.c_str(), white);
  if (!rendered) return mask;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(rendered);
  if (!argb) return mask;
  mask.width = argb->w;
  mask.height = argb->h;
  mask.coverage.resize(static_cast<size_t>(argb->w) * static_cast<size_t>(argb->h));
  SDL_LockSurface(argb);
  for (int y = 0; y < argb->h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
    for (int x = 0; x < argb->w; ++x) {
      const uint32_t alpha = row[x] >> 24;
      mask.coverage[static_cast<size_t>(y) * argb->w + x] = static_cast<uint8_t>(antialiased ? alpha : (alpha >= 128 ? 255 : 0));
    }
  }
  SDL_UnlockSurface(argb);
  SDL_FreeSurface(argb);
  return mask;
}

}  // namespace vorlix
