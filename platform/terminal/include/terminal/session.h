// The terminal while a program runs on it: ncurses draws the machine's cell view,
// input is read raw and decoded by KeyDecoder, and the terminal is given back as it
// was when the session ends, when the process ends, and on a fatal signal.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/screen.h"
#include "terminal/colours.h"
#include "terminal/key_decoder.h"

namespace pc::term {

// Milliseconds of a monotonic clock.
std::uint64_t MonotonicMs();

class Session {
 public:
  // Takes over the terminal on `inFd` and `outFd`. Only one session can be open at a
  // time. nullptr with the reason in `error` when the terminal cannot be used.
  static std::unique_ptr<Session> Open(int inFd, int outFd, const std::string& title, std::string& error);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Shows the view: only the cells that changed since the last call, everything
  // after a resize, or the too-small notice while the terminal cannot hold it.
  void Present(const ScreenView& view);

  enum class Input { Keys, Timeout, Resized, Closed };
  // Waits at most `timeoutMs` (negative: without limit) for input, blocking in the
  // terminal's input. Returns as soon as a key has been appended to `out`, the
  // terminal was resized (present again), the time is up, or the input has ended.
  Input Read(int timeoutMs, std::vector<Key>& out);

  // The terminal is smaller than the last view presented.
  bool TooSmall() const { return tooSmall_; }
  int Columns() const;
  int Lines() const;
  ColourModel Colours() const { return plan_.model; }

  // Rings the terminal bell.
  void Bell();

 private:
  Session() = default;
  struct Curses;
  void TakeResize();
  void DrawNotice();
  void DrawCell(int col, int row, const Cell& cell);
  int PairFor(const CellStyle& style);
  void SetUpColours(const std::array<Rgb, 16>& palette);
  void UpdateRestoreSequence();

  std::unique_ptr<Curses> curses_;
  int inFd_ = -1;
  int outFd_ = -1;
  std::string title_;
  std::string savedCtype_;

  ColourPlan plan_;
  bool coloursReady_ = false;
  std::array<Rgb, 16> palette_{};
  std::vector<std::pair<CellStyle, int>> pairs_;  // colour pairs made so far
  int nextPair_ = 1;

  std::vector<Cell> drawn_;  // what the terminal shows, for the grid size below
  int gridCols_ = 0;
  int gridRows_ = 0;
  std::uint64_t version_ = 0;
  bool fullRedraw_ = true;
  bool tooSmall_ = false;
  int cursorCol_ = -1;
  int cursorRow_ = -1;
  int cursorVisible_ = -1;

  KeyDecoder decoder_;
};

}  // namespace pc::term
