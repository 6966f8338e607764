// The game's one SDL window: creation with its fixed frame, icon and hints, and showing frames.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "surface.h"

namespace vorlix {

class DesktopWindow {
 public:
  DesktopWindow() = default;
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // Initialises SDL's video and creates the window hidden, ready to draw; on failure returns
  // false with SDL's reason in `error`.
  bool Open(int zoom, std::string& error);
  void Show();
  // Shows a composed client area, each pixel as a zoom x zoom block.
  void Present(const Surface& frame);
  uint32_t id() const { return SDL_GetWindowID(window_); }

 private:
  void SetIcon();
  void ForbidMinimiseAndMaximise();

  SDL_Window* window_ = nullptr;
  bool sdlUp_ = false;
  int zoom_ = 1;
  std::vector<uint32_t> scaled_;
};

}  // namespace vorlix
