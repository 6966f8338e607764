// The game's one SDL window: hidden creation at a zoom that fits, resizable like any desktop
// window, the icon, fullscreen, and frames drawn through the window surface.
#include "desktop_window.h"


#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bmp.h"
#include "desktop_keys.h"
#include "screen_fit.h"
#include "window.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif

namespace vorlix {
namespace {

constexpr const char* kCaption = "vorlix Ver.0.99";
// The colour key of the stored icon, as tools/art/README.md documents it.
constexpr int kIconTransparentIndex = 0;

// libwayland finds its socket under XDG_RUNTIME_DIR unless WAYLAND_DISPLAY is a full path; asked
// to connect without either, it prints a complaint of its own beside ours.
#if defined(SDL_VIDEO_DRIVER_X11)
using XErrorHandlerFn = int (*)(Display*, XErrorEvent*);

// The handler that was in place before ours: Xlib's own, which reports and ends the program.
XErrorHandlerFn& EarlierXErrorHandler() {
  static XErrorHandlerFn earlier = nullptr;
  return earlier;
}

// SDL wakes its own event wait by sending a message to the window over a second connection. When
// the window closes at that moment the server may destroy it before it handles the message, and
// the wake-up fails with BadWindow when that connection is closed; a lost wake-up is harmless, so
// that one error is let pass and every other is handled as before.
int LetLateWakeUpsPass(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return EarlierXErrorHandler() ? EarlierXErrorHandler()(display, error) : 0;
}
#endif

bool WaylandReachable() {
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
  return (runtime != nullptr && runtime[0] != '\0') || (wayland != nullptr && wayland[0] == '/');
}

}  // namespace

DesktopWindow::~DesktopWindow() {
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (sdlUp_) SDL_Quit();
}

bool DesktopWindow::Open(int zoom, bool fullscreen, const IndexedPicture& icon, std::string& error) {
  // Without a display SDL would quietly pick its invisible offscreen driver; only real displays
  // count. The environment variable SDL_VIDEODRIVER still wins over this.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, WaylandReachable() ? "x11,wayland" : "x11");
  // The accelerated framebuffer goes through a renderer, which may re-create the X window after
  // its hints are set, and loads GL for a frame that is composed in software anyway.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A puzzle left in its menu should not keep the screen awake.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
#if defined(SDL_VIDEO_DRIVER_X11)
  // Installed before SDL starts, so that SDL keeps it beneath its own handler and puts it back
  // when it quits and closes its connections, where the late error is reported.
  EarlierXErrorHandler() = XSetErrorHandler(LetLateWakeUpsPass);
#endif
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return false;
  }
  sdlUp_ = true;
  // The usable bounds leave out the desktop's panels and docks.
  SDL_Rect usable;
  const bool known = SDL_GetDisplayUsableBounds(0, &usable) == 0;
  zoomAsked_ = zoom != 0;
  if (zoom == 0) {
    zoom = known ? FittingZoom(usable.w, usable.h) : 1;
  } else if (known && ZoomWithin(usable.w, usable.h) < zoom) {
    // A window partly off the screen cannot be moved back whole; one that fits can be made larger.
    const int fits = ZoomWithin(usable.w, usable.h);
    std::fprintf(stderr, "vorlix: zoom %d makes a window of %d x %d, larger than the %d x %d this desktop has room for; "
                 "zoom %d is used\n", zoom, Window::kClientWidth * zoom, Window::kClientHeight * zoom, usable.w, usable.h, fits);
    zoom = fits;
  }
  zoom_ = zoom;
  // Created in fullscreen, it still keeps the zoomed size to come back to.
  window_ = SDL_CreateWindow(kCaption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             Window::kClientWidth * zoom, Window::kClientHeight * zoom,
                             SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
  if (window_ == nullptr || SDL_GetWindowSurface(window_) == nullptr) {
    error = SDL_GetError();
    return false;
  }
  // Any larger size shows the frame at the largest whole scale that fits, centred on black.
  SDL_SetWindowMinimumSize(window_, Window::kClientWidth, Window::kClientHeight);
  SetIcon(icon);
  // A pointer resting over the picture would hide part of it; in a window it stays, to reach
  // the close box.
  SDL_ShowCursor(fullscreen ? SDL_DISABLE : SDL_ENABLE);
  return true;
}

void DesktopWindow::Show() {
  SDL_ShowWindow(window_);
  fitPending_ = true;
  FitFrame();
}

void DesktopWindow::FitFrame() {
  if (fullscreen()) return;
  // The frame is known once the window manager has framed the shown window; without a window
  // manager there is none, and the sizes are all 0.
  int top = 0, left = 0, bottom = 0, right = 0;
  SDL_Rect usable;
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0 ||
      SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable) != 0)
    return;
  // Once the frame is known the window is fitted this once: later the player may put it anywhere.
  if (top + left + bottom + right > 0) fitPending_ = false;
  int width = 0, height = 0, x = 0, y = 0;
  SDL_GetWindowSize(window_, &width, &height);
  SDL_GetWindowPosition(window_, &x, &y);
  const bool inside = x - left >= usable.x && y - top >= usable.y && x + width + right <= usable.x + usable.w &&
                      y + height + bottom <= usable.y + usable.h;
  if (inside) return;
  const int fits = ZoomWithin(usable.w, usable.h, left + right, top + bottom);
  if (fits < zoom_) {
    if (zoomAsked_)
      std::fprintf(stderr, "vorlix: zoom %d makes a window of %d x %d with its title bar and borders, larger than the %d x %d "
                   "this desktop has room for; zoom %d is used\n", zoom_, Window::kClientWidth * zoom_ + left + right,
                   Window::kClientHeight * zoom_ + top + bottom, usable.w, usable.h, fits);
    zoom_ = fits;
    width = Window::kClientWidth * zoom_;
    height = Window::kClientHeight * zoom_;
    SDL_SetWindowSize(window_, width, height);
  }
  // In the middle of the usable area, frame and all.
  const int framedX = usable.x + (usable.w - width - left - right) / 2, framedY = usable.y + (usable.h - height - top - bottom) / 2;
  SDL_SetWindowPosition(window_, (framedX > usable.x ? framedX : usable.x) + left, (framedY > usable.y ? framedY : usable.y) + top);
}

bool DesktopWindow::TakeEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (!IsFullscreenKey(e.key.keysym)) return false;
      // A held key repeats: one toggle per press.
      if (e.type == SDL_KEYDOWN && e.key.repeat == 0) ToggleFullscreen();
      return true;
    case SDL_WINDOWEVENT:
      // The window manager tells the frame's sizes a moment after the window is shown.
      if (fitPending_) FitFrame();
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        repaint_ = true;
        return true;
      }
      // Whatever covered the window took the borders with it; the game still hears of it.
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED) repaint_ = true;
      return false;
    default: return false;
  }
}

void DesktopWindow::ToggleFullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
  // The window's own size comes back on leaving: SDL keeps it while in fullscreen.
  if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
  SDL_ShowCursor(fullscreen ? SDL_DISABLE : SDL_ENABLE);
  repaint_ = true;
}

void DesktopWindow::SetIcon(const IndexedPicture& picture) {
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, picture.width, picture.height, 8, SDL_PIXELFORMAT_INDEX8);
  if (icon == nullptr) return;
  std::vector<SDL_Color> colours;
  for (uint32_t c : picture.palette)
    colours.push_back({static_cast<Uint8>(RedOf(c)), static_cast<Uint8>(GreenOf(c)), static_cast<Uint8>(BlueOf(c)), 255});
  SDL_SetPaletteColors(icon->format->palette, colours.data(), 0, static_cast<int>(colours.size()));
  auto* rows = static_cast<uint8_t*>(icon->pixels);
  for (int32_t y = 0; y < picture.height; ++y)
    SDL_memcpy(rows + static_cast<size_t>(y) * icon->pitch, picture.indices.data() + static_cast<size_t>(y) * picture.width,
               static_cast<size_t>(picture.width));
  SDL_SetColorKey(icon, SDL_TRUE, kIconTransparentIndex);
  SDL_SetWindowIcon(window_, icon);
  SDL_FreeSurface(icon);
}

void DesktopWindow::Present(const Surface& frame) {
  SDL_Surface* target = SDL_GetWindowSurface(window_);
  if (target == nullptr) return;
  if (target->w != paintedWidth_ || target->h != paintedHeight_) repaint_ = true;
  const FramePlace place = PlaceFrame(target->w, target->h);
  const int scale = place.scale;
  const int width = std::min(frame.width * scale, target->w - place.x);
  const int height = std::min(frame.height * scale, target->h - place.y);
  if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
  if (repaint_) SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
  auto* origin = static_cast<uint8_t*>(target->pixels) + static_cast<size_t>(place.y) * target->pitch +
                 static_cast<size_t>(place.x) * 4;
  // The frame is 0x00RRGGBB, SDL's RGB888, which is what a 24-bit X display has: the scaled rows
  // go straight into the window surface. Any other format goes through one conversion.
  const bool direct = target->format->format == SDL_PIXELFORMAT_RGB888;
  const int pitch = direct ? target->pitch : width * 4;
  if (!direct) scaled_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  auto* rows = direct ? origin : reinterpret_cast<uint8_t*>(scaled_.data());
  for (int y = 0; y < height; y += scale) {
    const uint32_t* from = frame.Row(y / scale);
    auto* to = reinterpret_cast<uint32_t*>(rows + static_cast<size_t>(y) * pitch);
    for (int x = 0; x < width; ++x) to[x] = from[x / scale];
    // The other rows of a game pixel's block are copies of its first.
    for (int k = 1; k < scale && y + k < height; ++k)
      std::memcpy(rows + static_cast<size_t>(y + k) * pitch, to, static_cast<size_t>(width) * 4);
  }
  if (!direct)
    SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGB888, scaled_.data(), width * 4, target->format->format, origin,
                      target->pitch);
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  // Only the picture changes from frame to frame; the black around it is sent once.
  if (repaint_) {
    SDL_UpdateWindowSurface(window_);
  } else {
    const SDL_Rect changed{place.x, place.y, width, height};
    SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
  }
  repaint_ = false;
  paintedWidth_ = target->w;
  paintedHeight_ = target->h;
}

}  // namespace vorlix
