#include "web/page_host.h"

#include <emscripten.h>

#include <cstring>
#include <string>

#include "web/keymap.h"

namespace pc::web {
namespace {

PageHost* g_host = nullptr;  // the one host of the page, for the page's key events

// Let the browser run for a longest PollKeys stretch without a sleep of the program.
constexpr double kPollSliceMs = 16;
// A wait for a key sleeps in slices this long (a frame).
constexpr int kWaitSliceMs = 16;

}  // namespace

PageHost::PageHost() { g_host = this; }
PageHost::~PageHost() { g_host = nullptr; }

void PageHost::Present(const Machine& m) {
  if (m.Version() == shown_) return;
  shown_ = m.Version();
  const int w = m.PixelWidth(), h = m.PixelHeight();
  const std::uint8_t* px = m.Pixels();
  const auto& pal = m.Palette();
  rgba_.resize(static_cast<std::size_t>(w) * h * 4);
  for (std::size_t i = 0, n = static_cast<std::size_t>(w) * h; i < n; ++i) {
    const Rgb c = pal[px[i] & 15];
    rgba_[4 * i] = c.r;
    rgba_[4 * i + 1] = c.g;
    rgba_[4 * i + 2] = c.b;
    rgba_[4 * i + 3] = 255;
  }
  EM_ASM({ Module.ntPresent($0, $1, $2, $3, $4); }, rgba_.data(), w, h, m.CursorCol(), m.CursorRow());
}

void PageHost::TakeKeys(Machine& m) {
  while (!keys_.empty()) {
    m.PushKey(keys_.front());
    keys_.pop_front();
  }
}

void PageHost::Yield(int ms) {
  emscripten_sleep(ms);
  lastYield_ = emscripten_get_now();
}

void PageHost::WaitForKey(Machine& m) {
  Present(m);
  // Idle with nothing queued: files written meanwhile are offered now.
  if (keys_.empty()) EM_ASM({ Module.ntWaiting(); });
  while (keys_.empty()) {
    Yield(kWaitSliceMs);
    Present(m);
  }
  TakeKeys(m);
}

void PageHost::PollKeys(Machine& m) {
  if (emscripten_get_now() - lastYield_ >= kPollSliceMs) {
    Present(m);
    Yield(0);
  }
  TakeKeys(m);
}

void PageHost::Sleep(Machine& m, int ms) {
  Present(m);
  const double start = emscripten_get_now();
  Yield(ms > 0 ? ms : 0);
  const double passed = emscripten_get_now() - start;
  // The clock moves by the time asked at least, so that a program's timing holds even
  // when the browser wakes it early.
  m.AdvanceClock(static_cast<std::uint64_t>(passed > ms ? passed : ms));
}

void PageHost::SpeakerChanged(Machine&, int hz) { EM_ASM({ Module.ntSpeaker($0); }, hz); }

void PageHost::Finish(Machine& m, int status) {
  Present(m);
  EM_ASM({ Module.ntWaiting(); });
  EM_ASM({ Module.ntFinished($0); }, status);
}

}  // namespace pc::web

// The page's keydown handler calls this with the event's key, code and modifiers (bits:
// 1 Ctrl, 2 Alt, 4 Shift, 8 Meta, 16 AltGraph). True when the machine took the key, so
// that the page keeps the browser from acting on it too.
extern "C" EMSCRIPTEN_KEEPALIVE int nt_key_down(const char* key, const char* code, int modifiers) {
  pc::web::KeyEvent e;
  e.key = key ? key : "";
  e.code = code ? code : "";
  e.ctrl = modifiers & 1;
  e.alt = modifiers & 2;
  e.shift = modifiers & 4;
  e.meta = modifiers & 8;
  e.altGraph = modifiers & 16;
  const auto k = pc::web::MapKeyDown(e);
  if (!k) return 0;
  if (pc::web::g_host) pc::web::g_host->Queue(*k);
  return 1;
}
