// The headless host: keys from a key file, virtual time, and the dumps written at the
// end of a run (screenshot, screen text, sound log).
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace pc {

// Exit status of a headless run whose keys ran out while the program waited for one.
constexpr int kKeysRanOutStatus = 3;

// Parses a key file: every character is typed as itself (UTF-8 characters of code page
// 437 as their code), a line end is Enter, named keys stand in angle brackets (<Enter>,
// <Esc>, <Left>, <Right>, <Up>, <Down>, <Backspace>, <Tab>, <Home>, <End>, <Del>, <Ins>,
// <PgUp>, <PgDn>, <F1>..<F10>, <Alt-A>..<Alt-Z>, <Ctrl-A>..<Ctrl-Z>; any letter case)
// and "<<" types "<". On a malformed name returns false with "line L, column C: ..." in
// `error`.
bool ParseKeyFile(std::string_view text, std::vector<Key>& keys, std::string& error);

// Hands the keys to the machine one at a time, as the program asks for them, and lets
// virtual time pass at once. With no key left, a wait or a poll ends the run with
// RunStopped{kKeysRanOutStatus}.
class HeadlessHost : public Host {
 public:
  explicit HeadlessHost(std::vector<Key> keys);
  void WaitForKey(Machine& m) override;
  void PollKeys(Machine& m) override;
  void Sleep(Machine& m, int ms) override;
  std::size_t KeysLeft() const { return keys_.size(); }

 private:
  void HandOne(Machine& m);
  std::deque<Key> keys_;
};

// The screen as a PNG: the pixels in the exact palette colours (640 x 480 in graphics
// mode, 640 x 400 for the text screen). False with a reason on failure.
bool WriteScreenshot(const ScreenView& screen, const std::string& path, std::string& error);

// The cell view as UTF-8 text, one line per row, trailing blanks kept.
std::string ScreenText(const ScreenView& screen);

// Every tone as "HZ MS" per line, a tone still sounding up to now included.
std::string SoundLogText(const Machine& m);

// Writes `content` to `path` ("-" for standard output). False with a reason on failure.
bool WriteTextFile(const std::string& path, std::string_view content, std::string& error);

}  // namespace pc
