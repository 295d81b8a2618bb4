// The window presenter's host, in the program: drives the machine with the window of the
// plugin (window/plugin.h): hands it the window's keys and real time, and shows the
// machine's screen when it has changed.
//
// Test hook: with PC_WINDOW_DUMP=FILE in the environment the host writes the window's
// contents to FILE (binary PPM) whenever it has drawn a new picture and waits for a key;
// a comment line "# keys N" tells how many keys the window had received by then, all of
// them consumed by the program. The file is replaced in one step (written aside, then
// renamed), so a reader never sees half a picture.
#include <signal.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/presenters.h"
#include "window/host.h"

namespace pc {
namespace {

constexpr std::uint32_t kIdleWaitMs = 100;  // longest sleep in the event wait, so a signal is seen soon
constexpr std::uint64_t kFrameMs = 15;      // at most one picture per frame while the program runs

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
  explicit WindowHost(const nt_window_functions& api) : api_(api) {}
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
  void HandleEvents(Machine& m, std::uint32_t waitMs);
  bool Stale(const ScreenView& v) const;
  void Draw(const ScreenView& v, bool dump);
  void WriteDump(int w, int h);
  [[noreturn]] void Stop(int status);

  const nt_window_functions& api_;
  nt_window* window_ = nullptr;

  std::uint64_t lastTicks_ = 0;    // clock handed to the machine up to here
  std::uint64_t lastPresent_ = 0;  // when the last picture was shown
  bool drawnOnce_ = false;
  std::uint64_t drawnVersion_ = 0;
  bool needsRedraw_ = true;  // exposed, resized, render targets lost
  std::uint64_t keysReceived_ = 0;

  std::string dumpPath_;
  std::uint64_t dumpedKeys_ = ~std::uint64_t{0};
  std::uint64_t dumpedVersion_ = 0;
  int dumpedW_ = 0, dumpedH_ = 0;

  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
  bool signalsSet_ = false;
};

bool WindowHost::Open(const std::string& title, std::string& error) {
  char why[1024] = "";
  window_ = api_.open(title.c_str(), why, sizeof why);
  if (!window_) {
    error = why[0] ? why : "the window cannot be opened";
    return false;
  }
  if (const char* dump = std::getenv("PC_WINDOW_DUMP"); dump && *dump) dumpPath_ = dump;

  gStopSignal = 0;
  struct sigaction sa {};
  sa.sa_handler = &OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, &oldInt_);
  sigaction(SIGTERM, &sa, &oldTerm_);
  signalsSet_ = true;

  lastTicks_ = api_.ticks();
  return true;
}

WindowHost::~WindowHost() {
  if (window_) api_.close(window_);
  if (signalsSet_) {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
  }
}

void WindowHost::Tick(Machine& m) {
  const std::uint64_t now = api_.ticks();
  if (now > lastTicks_) m.AdvanceClock(now - lastTicks_);
  lastTicks_ = now;
}

void WindowHost::Stop(int status) {
  api_.speaker(window_, 0);
  throw RunStopped{status};
}

// Waits up to `waitMs` for an event (0: only what is pending), then takes every
// pending one; a close ends the run after the keys that came before it.
void WindowHost::HandleEvents(Machine& m, std::uint32_t waitMs) {
  nt_window_events e;
  do {
    api_.events(window_, waitMs, &e);
    waitMs = 0;
    for (int i = 0; i < e.key_count; ++i) {
      m.PushKey(Key{e.keys[i].ascii, e.keys[i].scan});
      ++keysReceived_;
    }
    if (e.redraw) needsRedraw_ = true;
    if (e.closed) Stop(0);
  } while (e.more);
  if (gStopSignal) Stop(0);
}

bool WindowHost::Stale(const ScreenView& v) const {
  return needsRedraw_ || !drawnOnce_ || v.Version() != drawnVersion_;
}

void WindowHost::Draw(const ScreenView& v, bool dump) {
  const auto& pal = v.Palette();
  std::uint32_t argb[16];
  for (int i = 0; i < 16; ++i) {
    argb[i] = 0xFF000000u | (std::uint32_t{pal[i].r} << 16) | (std::uint32_t{pal[i].g} << 8) | std::uint32_t{pal[i].b};
  }
  api_.draw(window_, v.Pixels(), v.PixelWidth(), v.PixelHeight(), argb);
  if (dump && !dumpPath_.empty()) {
    int outW = 0, outH = 0;
    api_.output_size(window_, &outW, &outH);
    WriteDump(outW, outH);
  }
  api_.show(window_);
  drawnOnce_ = true;
  drawnVersion_ = v.Version();
  needsRedraw_ = false;
  lastPresent_ = api_.ticks();
}

void WindowHost::WriteDump(int w, int h) {
  if (w <= 0 || h <= 0) return;
  std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
  if (!api_.read_pixels(window_, rgb.data(), w, h)) return;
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
      if (Stale(m) && api_.ticks() - lastPresent_ >= kFrameMs) Draw(m, false);
      return;
    }
    // Nothing to do until a key comes: show the latest picture, then sleep.
    bool dumpDue = false;
    if (!dumpPath_.empty()) {
      int w = 0, h = 0;
      api_.output_size(window_, &w, &h);
      dumpDue = keysReceived_ != dumpedKeys_ || m.Version() != dumpedVersion_ || w != dumpedW_ || h != dumpedH_;
    }
    if (Stale(m) || dumpDue) {
      Draw(m, dumpDue);
      if (dumpDue) dumpedVersion_ = m.Version();
    }
    api_.speaker_idle(window_);
    HandleEvents(m, kIdleWaitMs);
  }
}

void WindowHost::PollKeys(Machine& m) {
  HandleEvents(m, 0);
  Tick(m);
  if (Stale(m) && api_.ticks() - lastPresent_ >= kFrameMs) Draw(m, false);
}

void WindowHost::Sleep(Machine& m, int ms) {
  const std::uint64_t start = api_.ticks();
  const std::uint64_t end = start + static_cast<std::uint64_t>(ms > 0 ? ms : 0);
  for (;;) {
    std::uint64_t now = api_.ticks();
    if (Stale(m) && now - lastPresent_ >= kFrameMs) {
      Draw(m, false);
      now = api_.ticks();
    }
    if (now >= end) break;
    std::uint64_t wait = end - now;
    if (Stale(m)) wait = std::min<std::uint64_t>(wait, kFrameMs);  // come back to show it
    HandleEvents(m, static_cast<std::uint32_t>(std::min<std::uint64_t>(wait, kIdleWaitMs)));
  }
  Tick(m);
}

void WindowHost::SpeakerChanged(Machine&, int hz) { api_.speaker(window_, hz); }

void WindowHost::Finish(Machine&) { api_.speaker(window_, 0); }

}  // namespace

namespace window {

std::unique_ptr<InteractiveHost> MakeHost(const nt_window_functions& api, const std::string& title,
                                          std::string& error) {
  auto host = std::make_unique<WindowHost>(api);
  if (!host->Open(title, error)) return nullptr;
  return host;
}

}  // namespace window

}  // namespace pc
