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
// and "<<" types "<"; a NUL byte is refused. On a malformed name returns false with "line L, column C: ..." in
// `error`.
bool ParseKeyFile(std::string_view text, std::vector<Key>& keys, std::string& error);

// The same parser, fed a key file piece by piece as it is read: the keys come out as
// soon as they are whole, and any cut of the text into pieces gives the same keys and
// the same error as the whole text.
class KeyFileParser {
 public:
  // Appends the keys completed by `chunk`; false once the text is malformed.
  bool Feed(std::string_view chunk, std::vector<Key>& keys);
  // The text has ended: what was held back is a key or an error.
  bool Finish(std::vector<Key>& keys);
  const std::string& Error() const { return error_; }

 private:
  enum class Step { Done, NeedMore, Failed };
  Step Next(std::string_view text, std::size_t& i, bool final, std::vector<Key>& keys);
  bool Parse(std::string_view text, bool final, std::vector<Key>& keys);

  std::string pending_;  // the start of a key not yet complete
  int line_ = 1, column_ = 1;
  bool failed_ = false;
  std::string error_;
};

// Exit status of a headless run whose key file was malformed, unreadable or too long.
constexpr int kBadKeysStatus = 2;

// A key file read from a descriptor while the program runs, so that a pipe is typed
// as it flows; more than `maxBytes` bytes is an error, as is a malformed key.
class KeyFileStream {
 public:
  KeyFileStream(int fd, std::string name, std::size_t maxBytes);
  ~KeyFileStream();  // closes the descriptor unless it is a standard stream
  KeyFileStream(const KeyFileStream&) = delete;
  KeyFileStream& operator=(const KeyFileStream&) = delete;
  // Reads until at least one more key is whole; false at the end or on an error.
  bool More(std::deque<Key>& keys);
  // Why the keys could not be read (empty when they simply ended).
  const std::string& Error() const { return error_; }

 private:
  int fd_;
  std::string name_;
  std::size_t maxBytes_;
  std::size_t read_ = 0;
  bool ended_ = false;
  KeyFileParser parser_;
  std::string error_;
};

// Hands the keys to the machine one at a time, as the program asks for them, and lets
// virtual time pass at once. With no key left, a wait or a poll ends the run with
// RunStopped{kKeysRanOutStatus}.
class HeadlessHost : public Host {
 public:
  explicit HeadlessHost(std::vector<Key> keys);
  // Keys from a stream, read as the program asks for them; a stream error ends the run
  // with RunStopped{kBadKeysStatus}.
  explicit HeadlessHost(KeyFileStream& stream);
  void WaitForKey(Machine& m) override;
  void PollKeys(Machine& m) override;
  void Sleep(Machine& m, int ms) override;
  std::size_t KeysLeft() const { return keys_.size(); }

 private:
  void HandOne(Machine& m);
  std::deque<Key> keys_;
  KeyFileStream* stream_ = nullptr;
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
