// The terminal presenter: runs the machine in real time on the terminal it was
// started from, drawing its cell view with ncurses and feeding it the keys typed.
#include <unistd.h>

#include "platform/presenters.h"
#include "terminal/session.h"

namespace pc {
namespace {

// A tone held this long is the error tone: it rings the terminal bell once. The short
// beeps (5 ms) stay silent, as do tones held only while the program computes.
constexpr std::uint64_t kBellToneMs = 500;

class TerminalHost final : public InteractiveHost {
 public:
  explicit TerminalHost(std::unique_ptr<term::Session> session)
      : session_(std::move(session)), syncedMs_(term::MonotonicMs()) {}

  void WaitForKey(Machine& m) override {
    for (;;) {
      Catch(m);
      session_->Present(m);
      keys_.clear();
      auto input = session_->Read(-1, keys_);
      Catch(m);
      if (input == term::Session::Input::Closed) throw RunStopped{1};
      if (Queue(m)) return;
    }
  }

  void PollKeys(Machine& m) override {
    Catch(m);
    session_->Present(m);
    keys_.clear();
    if (session_->Read(0, keys_) == term::Session::Input::Closed) throw RunStopped{1};
    Queue(m);
  }

  void Sleep(Machine& m, int ms) override {
    Catch(m);
    std::uint64_t wake = term::MonotonicMs() + static_cast<std::uint64_t>(ms > 0 ? ms : 0);
    if (toneHz_ != 0 && !toneRang_ && m.NowMs() + static_cast<std::uint64_t>(ms > 0 ? ms : 0) >= toneStartMs_ + kBellToneMs) {
      RingForTone();
    }
    for (;;) {
      session_->Present(m);
      std::uint64_t now = term::MonotonicMs();
      if (now >= wake) break;
      keys_.clear();
      if (session_->Read(static_cast<int>(wake - now), keys_) == term::Session::Input::Closed) throw RunStopped{1};
      Queue(m);
    }
    Catch(m);
  }

  void SpeakerChanged(Machine& m, int hz) override {
    Catch(m);
    if (hz == 0 && toneHz_ != 0 && !toneRang_ && m.NowMs() >= toneStartMs_ + kBellToneMs) RingForTone();
    toneHz_ = hz;
    toneStartMs_ = m.NowMs();
    toneRang_ = false;
    session_->Present(m);  // a tone often marks progress: show it
  }

 private:
  // Brings the machine's clock up to real time.
  void Catch(Machine& m) {
    std::uint64_t now = term::MonotonicMs();
    if (now > syncedMs_) m.AdvanceClock(now - syncedMs_);
    syncedMs_ = now;
  }

  // Hands the keys read to the machine; true when there were any. Keys typed while
  // the terminal is too small to show the screen are dropped: the user cannot see
  // what they would do.
  bool Queue(Machine& m) {
    if (session_->TooSmall()) return false;
    for (const Key& key : keys_) m.PushKey(key);
    return !keys_.empty();
  }

  void RingForTone() {
    session_->Bell();
    toneRang_ = true;
  }

  std::unique_ptr<term::Session> session_;
  std::uint64_t syncedMs_;
  std::vector<Key> keys_;
  int toneHz_ = 0;
  std::uint64_t toneStartMs_ = 0;
  bool toneRang_ = false;
};

}  // namespace

std::unique_ptr<InteractiveHost> MakeTerminalHost(const std::string& title, std::string& error) {
  auto session = term::Session::Open(STDIN_FILENO, STDOUT_FILENO, title, error);
  if (!session) return nullptr;
  return std::make_unique<TerminalHost>(std::move(session));
}

}  // namespace pc
