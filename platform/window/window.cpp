// The window presenter: shows the machine's screen in an SDL window, scaled by a whole
// factor, and hands the window's keys and real time to the machine.
//
// Test hook: with PC_WINDOW_DUMP=FILE in the environment the host writes the window's
// contents to FILE (binary PPM) whenever it has drawn a new picture and waits for a key;
// a comment line "# keys N" tells how many keys the window had received by then, all of
// them consumed by the program. The file is replaced in one step (written aside, then
// renamed), so a reader never sees half a picture.
#include <SDL.h>
#include <signal.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/presenters.h"
#include "window/plugin.h"
#include "window/speaker.h"
#include "window/keymap.h"
#include "window/layout.h"

namespace pc {
namespace {

constexpr Uint32 kIdleWaitMs = 100;  // longest sleep in the event wait, so a signal is seen soon
constexpr Uint64 kFrameMs = 15;      // at most one picture per frame while the program runs

// Ctrl+C in the terminal the window was started from, or a termination request: the
// run ends at the host's next call, as closing the window does. A second one before
// that (a program busy computing) ends the process the ordinary way.
volatile std::sig_atomic_t gStopSignal = 0;
extern "C" void OnStopSignal(int sig) {
  if (gStopSignal) {
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    return;
  }
  gStopSignal = 1;
}

class WindowHost final : public InteractiveHost {
 public:
  WindowHost() = default;
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  bool Open(const std::string& title, std::string& error);

  void WaitForKey(Machine& m) override;
  void PollKeys(Machine& m) override;
  void Sleep(Machine& m, int ms) override;
  void SpeakerChanged(Machine& m, int hz) override;
  void Finish(Machine& m) override;

 private:
  void Tick(Machine& m);
  void HandleEvents(Machine& m, Uint32 waitMs);
  void Handle(Machine& m, const SDL_Event& e);
  void Push(Machine& m, Key k);
  bool Stale(const ScreenView& v) const;
  void Draw(const ScreenView& v, bool dump);
  bool UpdateTexture(const ScreenView& v);
  void WriteDump(int w, int h);
  [[noreturn]] void Stop(int status);

  bool sdlStarted_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texW_ = 0, texH_ = 0;
  std::vector<Uint32> argb_;
  std::unique_ptr<window::Speaker> speaker_;
  window::KeyTranslator keys_;

  Uint64 lastTicks_ = 0;       // clock handed to the machine up to here
  Uint64 lastPresent_ = 0;     // when the last picture was shown
  bool drawnOnce_ = false;
  std::uint64_t drawnVersion_ = 0;
  bool needsRedraw_ = true;    // exposed, resized, render targets lost
  std::uint64_t keysReceived_ = 0;

  std::string dumpPath_;
  std::uint64_t dumpedKeys_ = ~std::uint64_t{0};
  std::uint64_t dumpedVersion_ = 0;
  int dumpedW_ = 0, dumpedH_ = 0;

  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
  bool signalsSet_ = false;
};

void SetHints(const std::string& title, const char* videoDriver) {
  if (videoDriver) SDL_SetHint(SDL_HINT_VIDEODRIVER, videoDriver);
  // The host turns Ctrl+C and termination into the end of the run itself (below).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_APP_NAME, title.c_str());
  // The software renderer draws into the window's own X11 (shared memory) picture;
  // without this SDL would first probe OpenGL to decide whether to use it instead.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A program waiting for a key must not keep the screen saver away.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
}

bool Announced(const char* variable) {
  const char* v = std::getenv(variable);
  return v && *v;
}

bool WindowHost::Open(const std::string& title, std::string& error) {
  // Only the window systems the environment announces, X11 first as SDL prefers it.
  // Left to itself SDL would fall back to an invisible "offscreen" display when they
  // cannot be reached, and the program would wait for keys nobody can type. A video
  // driver named in SDL_VIDEODRIVER is the user's own choice and is left to SDL.
  struct Candidate {
    const char* driver;    // nullptr: SDL's choice
    const char* variable;  // what announces it
  };
  std::vector<Candidate> drivers;
  if (Announced("SDL_VIDEODRIVER")) {
    drivers.push_back({nullptr, "SDL_VIDEODRIVER"});
  } else {
    if (Announced("DISPLAY")) drivers.push_back({"x11", "DISPLAY"});
    if (Announced("WAYLAND_DISPLAY")) drivers.push_back({"wayland", "WAYLAND_DISPLAY"});
  }
  if (drivers.empty()) {
    error = "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
    return false;
  }
  std::string failures;
  bool started = false;
  for (const Candidate& c : drivers) {
    SetHints(title, c.driver);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) {
      started = true;
      break;
    }
    failures += (failures.empty() ? "" : "; ") + std::string(c.variable) + "=" + std::getenv(c.variable) + ": " +
                SDL_GetError();
    SDL_Quit();  // also forgets the hints, set again for the next one
  }
  if (!started) {
    error = "the display cannot be opened (" + failures + ")";
    return false;
  }
  sdlStarted_ = true;

  int scale = window::kDefaultScale;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    scale = window::InitialScale(usable.w, usable.h, kGraphWidth, kGraphHeight);
  }
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kGraphWidth * scale, kGraphHeight * scale, SDL_WINDOW_RESIZABLE);
  if (!window_) {
    error = std::string("SDL cannot create the window (") + SDL_GetError() + ")";
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kGraphWidth, kGraphHeight);
  // SDL's own software renderer: the picture is small and drawn only when it changes,
  // so a GL driver (with its threads and memory) buys nothing here. SDL_RENDER_DRIVER
  // in the environment picks another.
  const char* renderDriver = std::getenv("SDL_RENDER_DRIVER");
  renderer_ = SDL_CreateRenderer(window_, -1, (renderDriver && *renderDriver) ? 0 : SDL_RENDERER_SOFTWARE);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) {
    error = std::string("SDL cannot draw into the window (") + SDL_GetError() + ")";
    return false;
  }
  SDL_StartTextInput();

  speaker_ = std::make_unique<window::Speaker>();

  if (const char* dump = std::getenv("PC_WINDOW_DUMP"); dump && *dump) dumpPath_ = dump;

  gStopSignal = 0;
  struct sigaction sa {};
  sa.sa_handler = &OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, &oldInt_);
  sigaction(SIGTERM, &sa, &oldTerm_);
  signalsSet_ = true;

  lastTicks_ = SDL_GetTicks64();
  return true;
}

WindowHost::~WindowHost() {
  speaker_.reset();
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (sdlStarted_) SDL_Quit();
  if (signalsSet_) {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
  }
}

void WindowHost::Tick(Machine& m) {
  const Uint64 now = SDL_GetTicks64();
  if (now > lastTicks_) m.AdvanceClock(now - lastTicks_);
  lastTicks_ = now;
}

void WindowHost::Stop(int status) {
  if (speaker_) speaker_->Set(0);
  throw RunStopped{status};
}

void WindowHost::Push(Machine& m, Key k) {
  m.PushKey(k);
  ++keysReceived_;
}

void WindowHost::Handle(Machine& m, const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      Stop(0);
    case SDL_KEYDOWN:
      if (auto k = keys_.KeyDown(e.key.keysym.sym, e.key.keysym.mod)) Push(m, *k);
      break;
    case SDL_TEXTINPUT:
      for (const Key k : keys_.Text(e.text.text)) Push(m, k);
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: Stop(0);
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN: needsRedraw_ = true; break;
        default: break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      needsRedraw_ = true;
      if (e.type == SDL_RENDER_DEVICE_RESET && texture_) {
        SDL_DestroyTexture(texture_);
        texture_ = nullptr;
      }
      break;
    default: break;
  }
}

// Waits up to `waitMs` for an event (0: only what is pending), then takes every
// pending one.
void WindowHost::HandleEvents(Machine& m, Uint32 waitMs) {
  SDL_Event e;
  if (waitMs > 0) {
    if (SDL_WaitEventTimeout(&e, static_cast<int>(waitMs))) Handle(m, e);
  }
  while (SDL_PollEvent(&e)) Handle(m, e);
  if (gStopSignal) Stop(0);
}

bool WindowHost::Stale(const ScreenView& v) const {
  return needsRedraw_ || !drawnOnce_ || v.Version() != drawnVersion_;
}

bool WindowHost::UpdateTexture(const ScreenView& v) {
  const int w = v.PixelWidth();
  const int h = v.PixelHeight();
  if (w <= 0 || h <= 0) return false;
  if (!texture_ || w != texW_ || h != texH_) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!texture_) return false;
    texW_ = w;
    texH_ = h;
  }
  const auto& pal = v.Palette();
  Uint32 argb[16];
  for (int i = 0; i < 16; ++i) {
    argb[i] = 0xFF000000u | (Uint32{pal[i].r} << 16) | (Uint32{pal[i].g} << 8) | Uint32{pal[i].b};
  }
  const std::size_t n = static_cast<std::size_t>(w) * h;
  argb_.resize(n);
  const std::uint8_t* px = v.Pixels();
  for (std::size_t i = 0; i < n; ++i) argb_[i] = argb[px[i] & 15];
  return SDL_UpdateTexture(texture_, nullptr, argb_.data(), w * static_cast<int>(sizeof(Uint32))) == 0;
}

void WindowHost::Draw(const ScreenView& v, bool dump) {
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (UpdateTexture(v)) {
    const window::Placement p = window::PlacePicture(outW, outH, texW_, texH_);
    const SDL_Rect dest{p.dest.x, p.dest.y, p.dest.w, p.dest.h};
    SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
  }
  if (dump && !dumpPath_.empty()) WriteDump(outW, outH);
  SDL_RenderPresent(renderer_);
  drawnOnce_ = true;
  drawnVersion_ = v.Version();
  needsRedraw_ = false;
  lastPresent_ = SDL_GetTicks64();
}

void WindowHost::WriteDump(int w, int h) {
  if (w <= 0 || h <= 0) return;
  std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), w * 3) != 0) return;
  const std::string tmp = dumpPath_ + ".part";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return;
  std::fprintf(f, "P6\n# keys %llu\n%d %d\n255\n", static_cast<unsigned long long>(keysReceived_), w, h);
  const bool ok = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
  if (std::fclose(f) == 0 && ok) std::rename(tmp.c_str(), dumpPath_.c_str());
  dumpedKeys_ = keysReceived_;
  dumpedW_ = w;
  dumpedH_ = h;
}

void WindowHost::WaitForKey(Machine& m) {
  for (;;) {
    HandleEvents(m, 0);
    Tick(m);
    if (m.QueuedKeys() > 0) {
      // Keys typed ahead: show the picture at frame rate, then let the program go on.
      if (Stale(m) && SDL_GetTicks64() - lastPresent_ >= kFrameMs) Draw(m, false);
      return;
    }
    // Nothing to do until a key comes: show the latest picture, then sleep.
    bool dumpDue = false;
    if (!dumpPath_.empty()) {
      int w = 0, h = 0;
      SDL_GetRendererOutputSize(renderer_, &w, &h);
      dumpDue = keysReceived_ != dumpedKeys_ || m.Version() != dumpedVersion_ || w != dumpedW_ || h != dumpedH_;
    }
    if (Stale(m) || dumpDue) {
      Draw(m, dumpDue);
      if (dumpDue) dumpedVersion_ = m.Version();
    }
    if (speaker_) speaker_->PauseIfIdle();
    HandleEvents(m, kIdleWaitMs);
  }
}

void WindowHost::PollKeys(Machine& m) {
  HandleEvents(m, 0);
  Tick(m);
  if (Stale(m) && SDL_GetTicks64() - lastPresent_ >= kFrameMs) Draw(m, false);
}

void WindowHost::Sleep(Machine& m, int ms) {
  const Uint64 start = SDL_GetTicks64();
  const Uint64 end = start + static_cast<Uint64>(ms > 0 ? ms : 0);
  for (;;) {
    Uint64 now = SDL_GetTicks64();
    if (Stale(m) && now - lastPresent_ >= kFrameMs) {
      Draw(m, false);
      now = SDL_GetTicks64();
    }
    if (now >= end) break;
    Uint64 wait = end - now;
    if (Stale(m)) wait = std::min<Uint64>(wait, kFrameMs);  // come back to show it
    HandleEvents(m, static_cast<Uint32>(std::min<Uint64>(wait, kIdleWaitMs)));
  }
  Tick(m);
}

void WindowHost::SpeakerChanged(Machine&, int hz) {
  if (speaker_) speaker_->Set(hz);
}

void WindowHost::Finish(Machine&) {
  if (speaker_) speaker_->Set(0);
}

}  // namespace

namespace window {

std::unique_ptr<InteractiveHost> MakeSdlWindowHost(const std::string& title, std::string& error) {
  auto host = std::make_unique<WindowHost>();
  if (!host->Open(title, error)) return nullptr;
  return host;
}

}  // namespace window

}  // namespace pc
