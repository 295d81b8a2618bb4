// Frames, panels, the flashing prompt and the energy display.
#include <gtest/gtest.h>

#include <ostream>

#include "harness.h"
#include "ravost/panels.h"

namespace ravost::test {
namespace {

// A host that queues a key after a number of empty polls.
class LateKeyHost final : public pc::Host {
 public:
  explicit LateKeyHost(int polls) : polls_(polls) {}
  void WaitForKey(pc::Machine&) override { throw pc::RunStopped{0}; }
  void PollKeys(pc::Machine& m) override {
    if (--polls_ == 0) m.PushKey(pc::Key::Char('5'));
  }
  void Sleep(pc::Machine& m, int ms) override { m.AdvanceClock(static_cast<std::uint64_t>(ms)); }
  int polls_;
};

struct Console {
  explicit Console(pc::Host& host) : m(host), s(m, state, files) {}
  pc::Machine m;
  CalcState state;
  MemoryFiles files;
  ravost::Session s;
  std::uint8_t At(int col, int row) const { return m.TextAt(col - 1, row - 1).ch; }
  std::string Row(int col, int row, int n) const {
    std::string out;
    for (int c = col; c < col + n; ++c) out += static_cast<char>(At(c, row));
    return out;
  }
};

TEST(DrawFrame, ThreeByThreeBoxLeavesItsInnerCell) {
  ScriptHost host;
  Console c(host);
  c.m.GotoXY(2, 2);
  c.m.Write('X');
  c.m.TextColor(4);
  DrawFrame(c.s, 1, 1, 3, 3);
  const std::uint8_t expected[3][3] = {{218, 196, 191}, {179, 'X', 179}, {192, 196, 217}};
  for (int r = 0; r < 3; ++r) {
    for (int col = 0; col < 3; ++col) {
      EXPECT_EQ(c.At(col + 1, r + 1), expected[r][col]) << col << "," << r;
      if (r != 1 || col != 1) {
        EXPECT_EQ(c.m.TextAt(col, r).fg, 4);
      }
    }
  }
}

TEST(OpenPanel, FramesOneCellOutsideAndMakesThePanelTheWindow) {
  ScriptHost host;
  Console c(host);
  c.m.TextColor(4);
  OpenPanel(c.s, 2);
  EXPECT_EQ(c.At(55, 1), 218);
  EXPECT_EQ(c.At(79, 1), 191);
  EXPECT_EQ(c.At(55, 9), 192);
  EXPECT_EQ(c.At(79, 9), 217);
  EXPECT_EQ(c.At(55, 5), 179);
  EXPECT_EQ(c.At(79, 5), 179);
  c.m.Write("abc");
  EXPECT_EQ(c.Row(56, 2, 3), "abc");
}

TEST(ClearPanel, ErasesThePromptButKeepsTheFrame) {
  ScriptHost host;
  Console c(host);
  c.m.TextColor(4);
  OpenPanel(c.s, 2);
  c.m.TextColor(15);
  c.m.Write("Prompt and its answer");
  c.m.GotoXY(1, 7);
  c.m.Write("last row");
  ClearPanel(c.s, 2);
  for (int row = 2; row <= 8; ++row) EXPECT_EQ(c.Row(56, row, 23), std::string(23, ' ')) << row;
  EXPECT_EQ(c.Row(55, 1, 25), std::string(1, '\xda') + std::string(23, '\xc4') + '\xbf');
  EXPECT_EQ(c.At(79, 8), 179);
}

TEST(FlashPrompt, KeyAlreadyWaitingStillGetsOneCycle) {
  ScriptHost host;
  Console c(host);
  c.m.PushKey(pc::Key::Char('7'));
  FlashPrompt(c.s, 3, 2, "Number:");
  EXPECT_EQ(c.m.NowMs(), 350u);
  EXPECT_EQ(c.Row(3, 2, 7), "Number:");
  EXPECT_EQ(c.m.TextAt(2, 1).fg, 15);
  EXPECT_EQ(c.m.GetColor(), 15);
  EXPECT_EQ(c.m.WhereX(), 10);
  EXPECT_EQ(c.m.QueuedKeys(), 1u);
  // The waiting key is the first character of the input that follows.
  c.m.PushKey(pc::Key::Char('3'));
  c.m.PushKey(pc::Key::Char(13));
  std::int16_t v = 0;
  ASSERT_EQ(c.m.ReadInt(v), num::ReadStatus::Ok);
  EXPECT_EQ(v, 73);
}

TEST(FlashPrompt, FlashesUntilAKeyArrivesAndCutsTo33) {
  LateKeyHost host(3);
  Console c(host);
  const std::string text(40, 'p');
  FlashPrompt(c.s, 1, 1, text);
  EXPECT_EQ(c.m.NowMs(), 3u * 350u);
  EXPECT_EQ(c.Row(1, 1, 34), std::string(33, 'p') + ' ');
}

struct EnergyCase {
  float energy;
  const char* shown;  // columns 9 and on of row 6
};

void PrintTo(const EnergyCase& c, std::ostream* os) { *os << c.energy; }

class ShowEnergyTest : public ::testing::TestWithParam<EnergyCase> {};

TEST_P(ShowEnergyTest, WritesTheEnergyOnRowSix) {
  ScriptHost host;
  Console c(host);
  c.state.eInput = GetParam().energy;
  ShowEnergy(c.s);
  EXPECT_EQ(c.Row(56, 7, 8), "Einput :");
  EXPECT_EQ(c.m.TextAt(55, 6).fg, 14);
  const std::string shown = GetParam().shown;
  EXPECT_EQ(c.Row(64, 7, static_cast<int>(shown.size())), shown);
  EXPECT_EQ(c.m.TextAt(63 + static_cast<int>(shown.size()) - 1, 6).fg, 15);
  EXPECT_EQ(c.At(55, 1), 218);
  EXPECT_EQ(c.m.TextAt(54, 0).fg, 4);
}

INSTANTIATE_TEST_SUITE_P(Values, ShowEnergyTest,
                         ::testing::Values(EnergyCase{50, "  50.00"}, EnergyCase{5, "   5.00"},
                                           EnergyCase{0, "   0.00"}, EnergyCase{-1.5f, "  -1.50"},
                                           EnergyCase{12345678, "12345678.00"}));

}  // namespace
}  // namespace ravost::test
