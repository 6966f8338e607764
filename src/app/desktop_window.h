// The game's one SDL window: creation at a zoom that fits, with its icon; resizing, fullscreen,
// and showing frames.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bmp.h"
#include "surface.h"

namespace vorlix {

class DesktopWindow {
 public:
  DesktopWindow() = default;
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // Initialises SDL's video and creates the window hidden with its icon, ready to draw; on
  // failure returns false with SDL's reason in `error`. Zoom 0 picks the largest that fits the
  // desktop; a larger zoom than fits the desktop whole is lowered, with one line on stderr.
  bool Open(int zoom, bool fullscreen, const IndexedPicture& icon, std::string& error);
  // Shows the window; once the window manager has framed it, a window whose frame would not fit the
  // usable desktop is made the largest zoom that does, and placed in the middle of it.
  void Show();
  void SetCaption(const std::string& caption) { SDL_SetWindowTitle(window_, caption.c_str()); }
  // Takes the events that belong to the window rather than to the game: the fullscreen keys and
  // changes of the window's size. True when the event was taken; needsFrame() then says whether
  // the whole picture must be shown again.
  bool TakeEvent(const SDL_Event& e);
  bool needsFrame() const { return repaint_; }
  // Shows a composed client area at the largest whole scale that fits the window, centred on
  // black: the zoom in a window, as large as the screen allows in fullscreen.
  void Present(const Surface& frame);
  uint32_t id() const { return SDL_GetWindowID(window_); }
  bool fullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

 private:
  void SetIcon(const IndexedPicture& picture);
  void ToggleFullscreen();
  void FitFrame();

  SDL_Window* window_ = nullptr;
  bool sdlUp_ = false;
  // The whole drawing area must be painted at the next present: borders included.
  bool repaint_ = true;
  int zoom_ = 1;
  bool fitPending_ = false;  // shown, but not yet fitted inside the frame the window manager gives it
  bool zoomAsked_ = false;  // the command line named the zoom: a lowering of it is told
  int paintedWidth_ = 0;
  int paintedHeight_ = 0;
  std::vector<uint32_t> scaled_;
};

}  // namespace vorlix
