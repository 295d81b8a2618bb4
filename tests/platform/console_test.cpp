#include <gtest/gtest.h>

#include "fake_host.h"
#include "platform/fonts.h"

using pctest::Rig;

namespace {

// The text screen's characters in columns x1..x2 (1-based) of row y.
std::string TextRow(const pc::Machine& m, int y, int x1, int x2) {
  std::string s;
  for (int x = x1; x <= x2; ++x) s += static_cast<char>(m.TextAt(x - 1, y - 1).ch);
  return s;
}

// The 8 x 16 cell (1-based column and row) on the graphics screen shows `ch` in `fg` on black.
bool CellShows(const Rig& r, int col, int row, unsigned char ch, int fg) {
  const std::uint8_t* glyph = pc::font::kConsole[ch];
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      int want = (glyph[y] & (0x80 >> x)) ? fg : 0;
      if (r.Px((col - 1) * 8 + x, (row - 1) * 16 + y) != want) return false;
    }
  }
  return true;
}

void FillScreen(pc::Machine& m, char c) {
  m.Window(1, 1, 80, 25);
  for (int i = 0; i < 80 * 25 - 1; ++i) m.Write(c);  // the last cell would scroll
}

TEST(ConsoleText, WrapsAndScrollsInsideItsWindow) {
  Rig r(false);
  r.m.TextMode(pc::kTextModeC80);
  FillScreen(r.m, '.');
  r.m.Window(10, 5, 14, 7);  // 5 columns, 3 rows
  r.m.TextColor(14);
  r.m.TextBackground(1);
  r.m.ClrScr();
  r.m.Write("abcdefghijklmnopq");  // 17 characters: one more row than fits
  EXPECT_EQ(TextRow(r.m, 4, 9, 15), ".......");
  EXPECT_EQ(TextRow(r.m, 5, 9, 15), ".fghij.");
  EXPECT_EQ(TextRow(r.m, 6, 9, 15), ".klmno.");
  EXPECT_EQ(TextRow(r.m, 7, 9, 15), ".pq   .");
  EXPECT_EQ(TextRow(r.m, 8, 9, 15), ".......");
  EXPECT_EQ(r.m.WhereX(), 3);
  EXPECT_EQ(r.m.WhereY(), 3);
  EXPECT_EQ(r.m.TextAt(9, 4).fg, 14);
  EXPECT_EQ(r.m.TextAt(9, 4).bg, 1);
  EXPECT_EQ(r.m.TextAt(12, 6).bg, 1);  // the new bottom row is blank in the background colour
  EXPECT_EQ(r.m.TextAt(8, 4).bg, 0);
  EXPECT_EQ(r.m.CursorCol(), 11);
  EXPECT_EQ(r.m.CursorRow(), 6);
}

TEST(ConsoleText, GotoXYIsRelativeAndIgnoresCellsOutsideTheWindow) {
  Rig r(false);
  r.m.TextMode(pc::kTextModeC80);
  r.m.Window(56, 2, 78, 8);
  r.m.GotoXY(9, 6);
  EXPECT_EQ(r.m.WhereX(), 9);
  EXPECT_EQ(r.m.WhereY(), 6);
  r.m.GotoXY(24, 1);  // one column too far: ignored
  EXPECT_EQ(r.m.WhereX(), 9);
  r.m.WriteReal(5, 7, 2);
  EXPECT_EQ(TextRow(r.m, 7, 64, 70), "   5.00");
  r.m.Window(1, 1, 81, 25);  // invalid: ignored
  EXPECT_EQ(r.m.WhereX(), 16);
}

TEST(ConsoleText, ClrEolBlanksToTheWindowEdge) {
  Rig r(false);
  r.m.TextMode(pc::kTextModeC80);
  FillScreen(r.m, '#');
  r.m.Window(5, 3, 12, 6);
  r.m.GotoXY(3, 2);
  r.m.TextBackground(2);
  r.m.ClrEol();
  EXPECT_EQ(TextRow(r.m, 4, 4, 13), "###      #");
  EXPECT_EQ(r.m.TextAt(8, 3).bg, 2);
  EXPECT_EQ(r.m.WhereX(), 3);
}

TEST(ConsoleText, WritesNumbersByTheCommonRules) {
  Rig r(false);
  r.m.TextMode(pc::kTextModeC80);
  r.m.WriteInt(5);
  r.m.Write(':');
  r.m.WriteInt(42, 5);
  r.m.WriteSci(12345.678, 12);
  r.m.WriteLn();
  r.m.Write("x");
  EXPECT_EQ(TextRow(r.m, 1, 1, 19), "5:   42 1.235E+0004");
  EXPECT_EQ(TextRow(r.m, 2, 1, 1), "x");
}

TEST(ConsoleGraphics, PaintsCellsIntoThePicture) {
  Rig r;
  r.m.SetFillStyle(pc::kSolidFill, 2);
  r.m.Bar(0, 0, 639, 479);
  r.m.Window(1, 1, 80, 25);
  r.m.GotoXY(3, 2);
  r.m.TextColor(4);
  r.m.TextBackground(7);  // the graphics screen paints cells on black all the same
  r.m.Write(static_cast<char>(218));
  r.m.Write(static_cast<char>(196));
  EXPECT_TRUE(CellShows(r, 3, 2, 218, 4));
  EXPECT_TRUE(CellShows(r, 4, 2, 196, 4));
  EXPECT_EQ(r.Px(15, 20), 2);  // the cell to the left is untouched
  EXPECT_EQ(r.Px(40, 20), 2);
}

TEST(ConsoleGraphics, BlanksInColourZeroEraseCells) {
  Rig r;
  r.m.SetFillStyle(pc::kSolidFill, 5);
  r.m.Bar(0, 0, 639, 479);
  r.m.Window(56, 2, 78, 8);
  r.m.TextColor(15);
  r.m.Write("Energy");
  r.m.TextColor(0);
  r.m.Window(56, 2, 78, 8);
  for (int i = 0; i < 23 * 7; ++i) r.m.Write(' ');
  int lit = 0;
  for (int y = 16; y < 16 * 8; ++y)
    for (int x = 55 * 8; x < 78 * 8; ++x) lit += r.Px(x, y) != 0;
  EXPECT_EQ(lit, 0);
  EXPECT_EQ(r.Px(55 * 8 - 1, 16), 5);
  EXPECT_EQ(r.Px(78 * 8, 16), 5);
  EXPECT_EQ(pctest::Trim(r.Row(1)).find("Energy"), std::string::npos);
}

TEST(ConsoleGraphics, WrapsAndScrollsTheWindowsPixelArea) {
  Rig r;
  r.m.SetFillStyle(pc::kSolidFill, 9);
  r.m.Bar(0, 0, 639, 479);  // everything outside the window must stay light blue
  r.m.Window(3, 2, 6, 3);     // 4 columns, 2 rows
  r.m.TextColor(14);
  r.m.Write("abcdefghij");
  EXPECT_TRUE(CellShows(r, 3, 2, 'e', 14));
  EXPECT_TRUE(CellShows(r, 6, 2, 'h', 14));
  EXPECT_TRUE(CellShows(r, 3, 3, 'i', 14));
  EXPECT_TRUE(CellShows(r, 4, 3, 'j', 14));
  EXPECT_TRUE(CellShows(r, 5, 3, ' ', 0));
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 80; ++x) {
      bool inWindow = x >= 16 && x < 48 && y >= 16 && y < 48;
      if (!inWindow) {
        ASSERT_EQ(r.Px(x, y), 9) << x << "," << y;
      }
    }
  }
  // The cell view follows the scrolled texts.
  EXPECT_EQ(r.Text(2, 1, 4), "efgh");
  EXPECT_EQ(r.Text(2, 2, 4), "ij  ");
}

TEST(ConsoleGraphics, ClrEolErasesToTheRightEdge) {
  Rig r;
  r.m.Window(1, 1, 10, 5);
  r.m.TextColor(15);
  r.m.Write("0123456789");
  r.m.GotoXY(4, 1);
  r.m.ClrEol();
  EXPECT_TRUE(CellShows(r, 3, 1, '2', 15));
  for (int col = 4; col <= 10; ++col) EXPECT_TRUE(CellShows(r, col, 1, ' ', 0));
  EXPECT_EQ(pctest::Trim(r.Row(0)), "012");
}

// ---- keyboard, clock and speaker ----

TEST(Keyboard, ExtendedKeysGiveZeroThenTheScanCode) {
  Rig r(false);
  r.host.keys = {pc::Key::Extended(pc::scan::kLeft), pc::Key::Char('a'),
                 pc::Key::Extended(*pc::AltScanCode('m'))};
  EXPECT_TRUE(r.m.KeyPressed());
  EXPECT_TRUE(r.m.KeyPressed());  // does not consume
  EXPECT_EQ(r.m.ReadKey(), 0);
  EXPECT_TRUE(r.m.KeyPressed());
  EXPECT_EQ(r.m.ReadKey(), 75);
  EXPECT_EQ(r.m.ReadKey(), 'a');
  EXPECT_EQ(r.m.ReadKey(), 0);
  EXPECT_EQ(r.m.ReadKey(), 50);
  EXPECT_FALSE(r.m.KeyPressed());
  EXPECT_THROW(r.m.ReadKey(), pc::RunStopped);
}

TEST(Keyboard, AltScanCodes) {
  EXPECT_EQ(pc::AltScanCode('M'), 50);
  EXPECT_EQ(pc::AltScanCode('r'), 19);
  EXPECT_EQ(pc::AltScanCode('X'), 45);
  EXPECT_EQ(pc::AltScanCode('W'), 17);
  EXPECT_EQ(pc::AltScanCode('Q'), 16);
  EXPECT_EQ(pc::AltScanCode('Z'), 44);
  EXPECT_EQ(pc::AltScanCode('1'), std::nullopt);
  EXPECT_EQ(pc::FunctionScanCode(10), 68);
}

TEST(SpeakerAndClock, DelayAdvancesTheHostsClockAndTonesAreLogged) {
  Rig r(false);
  r.m.Sound(100);
  r.m.Delay(5);
  r.m.NoSound();
  r.m.Sound(500);
  r.m.Delay(250);
  r.m.Sound(500);  // already sounding: the tone goes on
  r.m.Delay(750);
  r.m.Sound(800);
  r.m.Delay(1);
  EXPECT_EQ(r.m.NowMs(), 1006u);
  ASSERT_EQ(r.m.SoundLog().size(), 2u);
  EXPECT_EQ(r.m.SoundLog()[0].hz, 100);
  EXPECT_EQ(r.m.SoundLog()[0].ms, 5u);
  EXPECT_EQ(r.m.SoundLog()[1].hz, 500);
  EXPECT_EQ(r.m.SoundLog()[1].ms, 1000u);
  EXPECT_EQ(r.m.SpeakerHz(), 800);
  EXPECT_EQ((r.host.speaker), (std::vector<int>{100, 0, 500, 800}));
}

// ---- line input ----

struct LineCase {
  const char* name;
  std::vector<pc::Key> keys;
  std::string line;    // what the program gets
  std::string screen;  // what stays on the screen behind the prompt
  int endRow = 2;      // the cursor's window row after the Enter
};

class LineEditing : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineEditing, EditsAndEchoes) {
  const LineCase& c = GetParam();
  for (bool graphics : {false, true}) {
    Rig r(graphics);
    if (!graphics) r.m.TextMode(pc::kTextModeC80);
    r.host.keys = {c.keys.begin(), c.keys.end()};
    r.m.Window(11, 3, 30, 6);
    r.m.TextColor(14);
    r.m.Write("> ");
    std::string line;
    ASSERT_TRUE(r.m.EditLine(line));
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(r.m.WhereX(), 1);  // Enter ends the line
    EXPECT_EQ(r.m.WhereY(), c.endRow);
    std::string shown = pctest::Trim(r.Text(10, 2, 20));
    EXPECT_EQ(shown, pctest::Trim("> " + c.screen)) << (graphics ? "graphics" : "text");
    EXPECT_EQ(pctest::Trim(r.Text(10, 3, 20)), "") << (graphics ? "graphics" : "text");
  }
}

std::vector<pc::Key> K(std::string_view s, std::vector<pc::Key> tail = {pc::Key::Char(13)}) {
  std::vector<pc::Key> keys;
  for (char c : s) keys.push_back(pc::Key::Char(static_cast<std::uint8_t>(c)));
  keys.insert(keys.end(), tail.begin(), tail.end());
  return keys;
}

INSTANTIATE_TEST_SUITE_P(
    Console, LineEditing,
    ::testing::Values(
        LineCase{"Plain", K("12.5"), "12.5", "12.5"},
        LineCase{"Backspace", K("123\b4"), "124", "124"},
        LineCase{"BackspaceOnEmptyLine", K("\b\bx"), "x", "x"},
        LineCase{"EscDeletesAll", K("abc\x1b" "9"), "9", "9"},
        LineCase{"ExtendedKeysIgnored",
                 {pc::Key::Char('1'), pc::Key::Extended(pc::scan::kLeft), pc::Key::Char('2'),
                  pc::Key::Extended(pc::FunctionScanCode(1)), pc::Key::Char(13)},
                 "12", "12"},
        LineCase{"BacksOverTheWrap", K("abcdefghijklmnopqrs\b\bZ"), "abcdefghijklmnopqZ",
                 "abcdefghijklmnopqZ", 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineInput, EchoesInTheTextColour) {
  Rig r(false);
  r.m.TextMode(pc::kTextModeC80);
  r.host.Type("7\r");
  r.m.TextColor(10);
  std::string line;
  r.m.EditLine(line);
  EXPECT_EQ(r.m.TextAt(0, 0).ch, '7');
  EXPECT_EQ(r.m.TextAt(0, 0).fg, 10);
}

TEST(LineInput, NumbersAreReadWithTheCommonRules) {
  Rig r(false);
  r.m.TextMode(pc::kTextModeC80);
  // A line of blanks does not answer; two values on one line; a bad value.
  r.host.Type("   \r 1.5 7 rest\rabc\r-3\r");
  double real = 0;
  std::int16_t whole = 0;
  EXPECT_EQ(r.m.ReadReal(real), num::ReadStatus::Ok);
  EXPECT_DOUBLE_EQ(real, 1.5);
  EXPECT_EQ(r.m.ReadInt(whole), num::ReadStatus::Ok);
  EXPECT_EQ(whole, 7);
  EXPECT_EQ(r.m.ReadLn(), num::ReadStatus::Ok);  // discards " rest"
  EXPECT_EQ(r.m.ReadInt(whole), num::ReadStatus::BadNumber);
  r.m.ReadLn();
  EXPECT_EQ(r.m.ReadInt(whole), num::ReadStatus::Ok);
  EXPECT_EQ(whole, -3);
  EXPECT_EQ(r.m.WhereY(), 5);  // every Enter moved the cursor down
}

TEST(LineInput, TextLine) {
  Rig r(false);
  r.m.TextMode(pc::kTextModeC80);
  r.host.Type("my file.tab\r");
  std::string name;
  EXPECT_EQ(r.m.ReadText(name, 79), num::ReadStatus::Ok);
  EXPECT_EQ(name, "my file.tab");
}

}  // namespace
