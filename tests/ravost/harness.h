// In-process ravost sessions for the tests: a host that feeds a fixed key script and
// lets time pass at once, an in-memory table file system, and readers for the screen
// (console cells, graphics text by its glyph pixels, colours of chosen pixels).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"
#include "ravost/calc_state.h"
#include "ravost/session.h"
#include "ravost/setup.h"
#include "ravost/table_file.h"

namespace ravost::test {

// Keys to type, built in order.
class Script {
 public:
  // Every character as its key; '\n' is Enter.
  Script& Type(std::string_view text);
  // The text, then Enter.
  Script& Line(std::string_view text) { return Type(text).Enter(); }
  Script& Enter() { return Key(pc::Key::Char(13)); }
  Script& Esc() { return Key(pc::Key::Char(27)); }
  Script& Ext(std::uint8_t scan) { return Key(pc::Key::Extended(scan)); }
  Script& Alt(char letter);
  Script& Ctrl(char letter) { return Key(pc::Key::Char(static_cast<std::uint8_t>(letter & 0x1F))); }
  Script& Right(int n = 1);
  Script& Left(int n = 1);
  Script& Key(pc::Key k) {
    keys.push_back(k);
    return *this;
  }
  Script& Then(const Script& more);
  std::vector<pc::Key> keys;
};

// Moves the highlight from item 0 to `index` (Right presses) and presses Enter.
Script MenuFrom0(int index);

// A host with no input of its own: the keys are queued before the run; asking for
// more ends the run.
class ScriptHost final : public pc::Host {
 public:
  void WaitForKey(pc::Machine&) override { throw pc::RunStopped{0}; }
  void PollKeys(pc::Machine&) override { throw pc::RunStopped{0}; }
  void Sleep(pc::Machine& m, int ms) override {
    if (onSleep) onSleep(ms);
    m.AdvanceClock(static_cast<std::uint64_t>(ms));
  }
  std::function<void(int)> onSleep;  // sees the screen of every delay
};

// Table files kept in memory. Names in `refuse` cannot be created; with `diskFull`
// every write fails.
class MemoryFiles final : public TableFileSystem {
 public:
  std::unique_ptr<TableFile> Create(const std::string& name) override;
  std::string Folder() const override { return "/memory"; }
  std::map<std::string, std::string> files;  // name -> bytes written
  std::set<std::string> refuse;
  bool diskFull = false;
  int closed = 0;
  int errorsReported = 0;  // CheckError calls that found a failure
  std::function<void()> onClose;  // sees the screen when a file is closed
};

struct Outcome {
  bool endedByEsc = false;  // StartUp returned (Esc or no graphics)
  bool inputRanOut = false; // the script ended while the program waited
  int status = -1;
};

// One session of ravost on a fresh machine.
class Session {
 public:
  explicit Session(pc::MachineOptions options = {});
  // Runs StartUp with the script's keys queued (from `setup` when there is one).
  Outcome Start(const Script& script);

  pc::Machine& machine() { return *machine_; }
  ScriptHost& host() { return host_; }
  CalcState state;
  MemoryFiles files;
  std::optional<Setup> setup;    // to start from instead of the start-up questions
  std::optional<Setup> inForce;  // the setup in force when the main screen last waited

  // Console text of screen row `row` (1-based), columns `col`.. (1-based), `n` cells.
  std::string Console(int col, int row, int n) const;
  // Foreground colour of a console cell.
  int ConsoleColor(int col, int row) const;
  // Text drawn with the 8 x 8 graphics font whose top left corner is (x, y), read from
  // the pixels of colour `color`: n characters, '?' where no glyph matches.
  std::string Graph(int x, int y, std::size_t n, int color) const;
  // Every top left corner at which `text` stands in colour `color`.
  std::vector<std::pair<int, int>> Find(std::string_view text, int color) const;
  int Pixel(int x, int y) const;
  std::vector<std::uint8_t> Picture() const;
  // How many pixels of colour `color` lie in the rectangle (corners included).
  int Count(int x1, int y1, int x2, int y2, int color) const;
  // The tones, as (hz, ms).
  std::vector<std::pair<int, int>> Tones() const;

 private:
  ScriptHost host_;
  std::unique_ptr<pc::Machine> machine_;
};

// Key scripts for common steps.
// Defines a material with the given element lines ("2 1 1.008"); gas: the state reply.
Script Define(const std::vector<std::string>& elements, std::string_view state = "n");
// Water: 2 H and 1 O, solid.
Script Water();

}  // namespace ravost::test
