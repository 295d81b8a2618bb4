// The window itself, in the plugin: an SDL window that shows a picture scaled by a whole
// factor, turns its keyboard into the machine's keys and plays the speaker. The
// functions of the table in window/plugin.h; the host that drives the machine with them
// is the program's (host.cpp).
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "window/keymap.h"
#include "window/layout.h"
#include "window/plugin.h"
#include "window/speaker.h"
#include "window/sdl_window.h"

struct nt_window {
  bool sdlStarted = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int texW = 0, texH = 0;
  std::vector<Uint32> argb;
  std::unique_ptr<pc::window::Speaker> speaker;
  pc::window::KeyTranslator keys;

  ~nt_window() {
    speaker.reset();
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    if (sdlStarted) SDL_Quit();
  }
};

namespace {

void SetHints(const std::string& title, const char* videoDriver) {
  if (videoDriver) SDL_SetHint(SDL_HINT_VIDEODRIVER, videoDriver);
  // The host turns Ctrl+C and termination into the end of the run itself.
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

// Opens the window; false with the reason in `error` (the window then closed by its
// destructor).
bool Open(nt_window& w, const std::string& title, std::string& error) {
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
  w.sdlStarted = true;

  int scale = pc::window::kDefaultScale;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    scale = pc::window::InitialScale(usable.w, usable.h, pc::kGraphWidth, pc::kGraphHeight);
  }
  w.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              pc::kGraphWidth * scale, pc::kGraphHeight * scale, SDL_WINDOW_RESIZABLE);
  if (!w.window) {
    error = std::string("SDL cannot create the window (") + SDL_GetError() + ")";
    return false;
  }
  SDL_SetWindowMinimumSize(w.window, pc::kGraphWidth, pc::kGraphHeight);
  // SDL's own software renderer: the picture is small and drawn only when it changes,
  // so a GL driver (with its threads and memory) buys nothing here. SDL_RENDER_DRIVER
  // in the environment picks another.
  const char* renderDriver = std::getenv("SDL_RENDER_DRIVER");
  w.renderer = SDL_CreateRenderer(w.window, -1, (renderDriver && *renderDriver) ? 0 : SDL_RENDERER_SOFTWARE);
  if (!w.renderer) w.renderer = SDL_CreateRenderer(w.window, -1, 0);
  if (!w.renderer) {
    error = std::string("SDL cannot draw into the window (") + SDL_GetError() + ")";
    return false;
  }
  SDL_StartTextInput();
  w.speaker = std::make_unique<pc::window::Speaker>();
  return true;
}

void CopyError(const std::string& text, char* error, size_t size) {
  if (error && size > 0) std::snprintf(error, size, "%s", text.c_str());
}

nt_window* ApiOpen(const char* title, char* error, size_t errorSize) {
  try {
    auto w = std::make_unique<nt_window>();
    std::string why;
    if (!Open(*w, title ? title : "", why)) {
      CopyError(why, error, errorSize);
      return nullptr;
    }
    return w.release();
  } catch (const std::exception& e) {
    CopyError(std::string("the window cannot be opened (") + e.what() + ")", error, errorSize);
  } catch (...) {
    CopyError("the window cannot be opened", error, errorSize);
  }
  return nullptr;
}

void ApiClose(nt_window* w) { delete w; }

uint64_t ApiTicks() { return SDL_GetTicks64(); }

void AddKey(nt_window_events& out, pc::Key k) {
  out.keys[out.key_count++] = nt_window_key{k.ascii, k.scan};
}

// One event; false when nothing more may be taken after it (a close).
bool Take(nt_window& w, const SDL_Event& e, nt_window_events& out) {
  switch (e.type) {
    case SDL_QUIT:
      out.closed = 1;
      return false;
    case SDL_KEYDOWN:
      if (auto k = w.keys.KeyDown(e.key.keysym.sym, e.key.keysym.mod)) AddKey(out, *k);
      break;
    case SDL_TEXTINPUT:
      // A text event carries at most 32 bytes: fewer characters than NT_WINDOW_MAX_KEYS.
      for (const pc::Key k : w.keys.Text(e.text.text)) AddKey(out, k);
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: out.closed = 1; return false;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN: out.redraw = 1; break;
        default: break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      out.redraw = 1;
      if (e.type == SDL_RENDER_DEVICE_RESET && w.texture) {
        SDL_DestroyTexture(w.texture);
        w.texture = nullptr;
      }
      break;
    default: break;
  }
  return true;
}

// Room for the keys of any one event (a text event: at most 32 bytes).
constexpr int kRoomForAnEvent = 32;
static_assert(NT_WINDOW_MAX_KEYS >= 2 * kRoomForAnEvent);

void ApiEvents(nt_window* w, uint32_t waitMs, nt_window_events* out) {
  *out = nt_window_events{};
  try {
    SDL_Event e;
    if (waitMs > 0 && SDL_WaitEventTimeout(&e, static_cast<int>(waitMs)) && !Take(*w, e, *out)) return;
    while (out->key_count <= NT_WINDOW_MAX_KEYS - kRoomForAnEvent) {
      if (!SDL_PollEvent(&e)) return;
      if (!Take(*w, e, *out)) return;
    }
    out->more = 1;
  } catch (...) {
    // Out of memory in the text of an event: the keys so far are kept.
  }
}

void ApiOutputSize(nt_window* w, int* width, int* height) {
  *width = 0;
  *height = 0;
  SDL_GetRendererOutputSize(w->renderer, width, height);
}

bool UpdateTexture(nt_window& w, const uint8_t* px, int width, int height, const uint32_t* argb) {
  if (width <= 0 || height <= 0) return false;
  if (!w.texture || width != w.texW || height != w.texH) {
    if (w.texture) SDL_DestroyTexture(w.texture);
    w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!w.texture) return false;
    w.texW = width;
    w.texH = height;
  }
  const std::size_t n = static_cast<std::size_t>(width) * height;
  w.argb.resize(n);
  for (std::size_t i = 0; i < n; ++i) w.argb[i] = argb[px[i] & 15];
  return SDL_UpdateTexture(w.texture, nullptr, w.argb.data(), width * static_cast<int>(sizeof(Uint32))) == 0;
}

void ApiDraw(nt_window* w, const uint8_t* pixels, int width, int height, const uint32_t* argb) {
  try {
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(w->renderer, &outW, &outH);
    SDL_SetRenderDrawColor(w->renderer, 0, 0, 0, 255);
    SDL_RenderClear(w->renderer);
    if (UpdateTexture(*w, pixels, width, height, argb)) {
      const pc::window::Placement p = pc::window::PlacePicture(outW, outH, w->texW, w->texH);
      const SDL_Rect dest{p.dest.x, p.dest.y, p.dest.w, p.dest.h};
      SDL_RenderCopy(w->renderer, w->texture, nullptr, &dest);
    }
  } catch (...) {
    // Out of memory for the picture: the window stays black until the next one.
  }
}

int ApiReadPixels(nt_window* w, uint8_t* rgb, int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  return SDL_RenderReadPixels(w->renderer, nullptr, SDL_PIXELFORMAT_RGB24, rgb, width * 3) == 0;
}

void ApiShow(nt_window* w) { SDL_RenderPresent(w->renderer); }

void ApiSpeaker(nt_window* w, int hz) {
  if (w->speaker) w->speaker->Set(hz);
}

void ApiSpeakerIdle(nt_window* w) {
  if (w->speaker) w->speaker->PauseIfIdle();
}

constexpr nt_window_functions kApi = {NT_WINDOW_API_VERSION, sizeof(nt_window_functions), ApiOpen, ApiClose, ApiTicks,
                                ApiEvents, ApiOutputSize, ApiDraw, ApiReadPixels, ApiShow, ApiSpeaker,
                                ApiSpeakerIdle};

}  // namespace

namespace pc::window {

const nt_window_functions* SdlWindowApi() { return &kApi; }

}  // namespace pc::window
