// A host for tests: keys and milliseconds are handed in, nothing waits.
#pragma once

#include <deque>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace pctest {

class FakeHost : public pc::Host {
 public:
  // Keys still to come; the machine gets them one at a time as it asks.
  std::deque<pc::Key> keys;
  std::vector<int> speaker;  // every SpeakerChanged, in order
  int polls = 0;

  void Type(std::string_view text) {
    for (char c : text) keys.push_back(pc::Key::Char(static_cast<std::uint8_t>(c)));
  }
  void WaitForKey(pc::Machine& m) override { Hand(m); }
  void PollKeys(pc::Machine& m) override {
    ++polls;
    if (!keys.empty()) Hand(m);
  }
  void Sleep(pc::Machine& m, int ms) override { m.AdvanceClock(static_cast<std::uint64_t>(ms)); }
  void SpeakerChanged(pc::Machine&, int hz) override { speaker.push_back(hz); }

 private:
  void Hand(pc::Machine& m) {
    if (keys.empty()) throw pc::RunStopped{3};
    m.PushKey(keys.front());
    keys.pop_front();
  }
};

// A machine on a fake host, already on the graphics screen when asked.
struct Rig {
  FakeHost host;
  pc::Machine m{host};
  explicit Rig(bool graphics = true) {
    if (graphics) {
      int driver = pc::kDetect, mode = 0;
      m.InitGraph(driver, mode, "");
    }
  }
  std::uint8_t Px(int x, int y) const { return m.Pixels()[y * m.PixelWidth() + x]; }
  // `n` cells of the cell view from (col, row), 0-based, as UTF-8.
  std::string Text(int col, int row, int n) const {
    pc::CellGrid g = m.Cells();
    pc::CellGrid part{n, 1, {}};
    for (int c = col; c < col + n; ++c) part.cells.push_back(g.at(c, row));
    std::string s = part.ToText();
    s.pop_back();
    return s;
  }
  // One row of the cell view as UTF-8.
  std::string Row(int row) const {
    std::string all = m.Cells().ToText();
    std::size_t start = 0;
    for (int r = 0; r < row; ++r) start = all.find('\n', start) + 1;
    return all.substr(start, all.find('\n', start) - start);
  }
};

// Without trailing blanks.
inline std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace pctest
