// The cues played through SDL_mixer, and the mute notice.
#include "desktop_sound.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "sounds.h"

namespace vorlix {

DesktopSound::DesktopSound(bool on) : on_(on) {
  if (on_) Open();
}

DesktopSound::~DesktopSound() { Close(); }

namespace {

// Standard error pointed at /dev/null while it lives: ALSA's library writes several lines of its
// own to it when a machine has no sound card, and the player is told in one line of ours instead.
class QuietStderr {
 public:
  QuietStderr() : saved_(dup(2)) {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, 2);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    dup2(saved_, 2);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

}  // namespace

bool DesktopSound::Open() {
  if (open_) return true;
  if (failed_) return false;
  std::string why;
  {
    const QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      why = SDL_GetError();
    } else if (Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, kBufferFrames) != 0) {
      why = Mix_GetError();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  }
  if (!why.empty()) {
    std::fprintf(stderr, "vorlix: no sound (%s); playing silently\n", why.c_str());
    failed_ = true;
    return false;
  }
  Mix_AllocateChannels(kChannels);
  for (const cues::CueInfo& c : cues::kCueTable) {
    const auto bytes = cues::SoundBytes(c.cue);
    // A sound that cannot be read is left out; the rest still play.
    chunks_[static_cast<int>(c.cue)] = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
  }
  open_ = true;
  return true;
}

void DesktopSound::Close() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  for (Mix_Chunk*& c : chunks_) {
    if (c) Mix_FreeChunk(c);
    c = nullptr;
  }
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  open_ = false;
}

void DesktopSound::Set(bool on, const Game& g) {
  on_ = on;
  if (on) {
    failed_ = false;  // M off and on again is a new try
    Open();
  } else {
    Close();
  }
  Look(g);
}

void DesktopSound::Hold(bool held, const Game& g) {
  if (held) Close();
  else if (on_) Open();
  Look(g);
}

void DesktopSound::Look(const Game& g) { look_ = cues::LookAt(g); }

void DesktopSound::AdvanceTo(int64_t t, const input::InputSeam& seam, const Game& g, const std::function<void(int64_t)>& advance) {
  if (!open_) {
    advance(t);
    return;
  }
  const auto step = [&](int64_t until) {
    advance(until);
    Heard(g);
  };
  for (int64_t n = seam.NextTime(); n >= 0 && n <= t; n = seam.NextTime()) step(n);
  step(t);
}

void DesktopSound::Heard(const Game& g) {
  if (!open_) return;
  const cues::Look now = cues::LookAt(g);
  for (const cues::CueAt& c : cues::Between(look_, now)) Play(c);
  look_ = now;
}

void DesktopSound::Play(const cues::CueAt& c) {
  Mix_Chunk* chunk = chunks_[static_cast<int>(c.cue)];
  if (!chunk) return;
  const int channel = Mix_PlayChannel(-1, chunk, 0);
  if (channel < 0) return;  // eight are sounding
  // Left and right keep the near side whole and lower the far side by about 8 dB; 255, 255 is no
  // panning at all (and unregisters the effect a channel kept from its last sound).
  switch (c.place) {
    case cues::Place::Left: Mix_SetPanning(channel, 255, 96); break;
    case cues::Place::Right: Mix_SetPanning(channel, 96, 255); break;
    case cues::Place::Centre:
    case cues::Place::Both: Mix_SetPanning(channel, 255, 255); break;
  }
}

bool SoundNotice::RunOut(uint64_t now) {
  if (!shown_ || now < until_) return false;
  shown_ = false;
  return true;
}

void SoundNotice::Draw(Surface& frame, const TextRenderer& text) const {
  if (!shown_) return;
  DrawNotice(frame, text, on_ ? "SOUND ON  -  M turns it off" : "SOUND OFF  -  M turns it on", 4);
}

void DrawNotice(Surface& frame, const TextRenderer& text, const std::string& words, int32_t y0) {
  const TextMask mask = text.Render(FontSpec{13, true}, words, false);
  const int32_t w = mask.width + 16, h = mask.height + 8;
  const int32_t x0 = (frame.width - w) / 2;
  // Light text on a black box: the same contrast over any picture behind.
  for (int32_t y = y0; y < y0 + h; ++y)
    for (int32_t x = x0; x < x0 + w; ++x)
      if (frame.Contains(x, y)) frame.At(x, y) = 0;
  for (int32_t j = 0; j < mask.height; ++j)
    for (int32_t i = 0; i < mask.width; ++i)
      if (mask.coverage[static_cast<size_t>(j) * mask.width + i] && frame.Contains(x0 + 8 + i, y0 + 4 + j))
        frame.At(x0 + 8 + i, y0 + 4 + j) = Rgb(255, 255, 200);
}

}  // namespace vorlix
