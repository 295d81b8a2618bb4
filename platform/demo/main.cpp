// pcdemo: a test picture for the machine. It asks a number on the text screen, then
// draws bars, fills, lines, texts and a framed console window on the graphics screen,
// reads a number there, and lets the arrows move a highlight until Esc.
#include <string>

#include "platform/launcher.h"

namespace {

void Frame(pc::Machine& m, int left, int top, int right, int bottom) {
  m.GotoXY(left, top);
  m.Write(static_cast<char>(218));
  for (int x = left + 1; x < right; ++x) m.Write(static_cast<char>(196));
  m.Write(static_cast<char>(191));
  for (int y = top + 1; y < bottom; ++y) {
    m.GotoXY(left, y);
    m.Write(static_cast<char>(179));
    m.GotoXY(right, y);
    m.Write(static_cast<char>(179));
  }
  m.GotoXY(left, bottom);
  m.Write(static_cast<char>(192));
  for (int x = left + 1; x < right; ++x) m.Write(static_cast<char>(196));
  m.Write(static_cast<char>(217));
}

void Beep(pc::Machine& m, int hz, int ms) {
  m.Sound(hz);
  m.Delay(ms);
  m.NoSound();
}

// Reads a number on its own line, asking again until the line holds one.
double AskReal(pc::Machine& m, const char* prompt) {
  for (;;) {
    m.TextColor(15);
    m.Write(prompt);
    m.TextColor(14);
    double v = 0;
    auto status = m.ReadReal(v);
    m.ReadLn();
    if (status == num::ReadStatus::Ok) return v;
  }
}

int Demo(pc::Machine& m) {
  m.TextMode(pc::kTextModeC80);
  m.TextBackground(0);
  m.TextColor(7);
  m.ClrScr();
  m.GotoXY(10, 12);
  m.Write("Test picture of the machine: PCDEMO");
  m.GotoXY(1, 1);
  m.Write("Number of bars (up to 5):");
  std::int16_t bars = 0;
  while (m.ReadInt(bars) != num::ReadStatus::Ok) {
    m.ReadLn();
    m.GotoXY(1, 1);
    m.ClrEol();
    m.Write("Number of bars (up to 5):");
  }
  m.ReadLn();
  if (bars > 5) bars = 5;
  if (bars < 1) bars = 1;

  int driver = pc::kDetect, mode = 0;
  m.InitGraph(driver, mode, "");
  if (m.GraphResult() != pc::grOk) return 0;  // no graphics: nothing more to show
  const int maxX = m.GetMaxX(), maxY = m.GetMaxY();
  m.SetViewPort(0, 0, maxX, maxY, true);

  // A row of the 16 colours with their numbers.
  for (int c = 0; c < 16; ++c) {
    m.SetFillStyle(pc::kSolidFill, c);
    m.Bar(8 + c * 40, 200, 40 + c * 40, 231);
    m.SetColor(c == 15 ? 0 : 15);
    m.OutTextXY(16 + c * 40, 212, std::to_string(c));
  }
  // Solid and close-dot bars of growing height.
  for (int i = 0; i < bars; ++i) {
    m.SetFillStyle(i % 2 ? pc::kCloseDotFill : pc::kSolidFill, 2);
    m.Bar(24 + i * 72, 380 - 24 * (i + 1), 80 + i * 72, 380);
  }
  // Lines: solid, dotted, thick; one clipped by a small viewport.
  m.SetColor(15);
  m.SetLineStyle(pc::kSolidLn, 1, pc::kNormWidth);
  m.Line(400, 260, 620, 260);
  m.SetLineStyle(pc::kDottedLn, 1, pc::kNormWidth);
  m.Line(400, 276, 620, 276);
  m.SetLineStyle(pc::kSolidLn, 1, pc::kThickWidth);
  m.SetColor(12);
  m.Line(400, 292, 620, 292);
  m.Line(610, 300, 610, 380);
  m.SetLineStyle(pc::kSolidLn, 1, pc::kNormWidth);
  m.SetViewPort(400, 310, 560, 380, true);
  m.SetColor(11);
  m.Line(-40, 0, 200, 70);  // cut at the viewport's edges
  m.OutTextXY(4, 56, "clipped");
  m.SetViewPort(0, 0, maxX, maxY, true);
  m.SetColor(10);
  m.OutTextXY(400, 244, "solid, dotted, thick:");
  m.SetColor(14);
  m.OutTextXY(24, 388, "Bars, solid and close-dot");

  // A menu bar of blue cells with the first one highlighted in red (XOR and OR).
  const int cellW = 69, cellH = 33, y = maxY - 16;
  pc::Image cell, highlight;
  m.SetFillStyle(pc::kSolidFill, 1);
  m.Bar(3, maxY - 48, 3 + cellW - 1, maxY - 48 + cellH - 1);
  m.GetImage(3, maxY - 48, 3 + cellW - 1, maxY - 48 + cellH - 1, cell);
  m.PutImage(3, maxY - 48, cell, pc::kXorPut);
  m.SetFillStyle(pc::kSolidFill, 4);
  m.Bar(3, maxY - 48, 3 + cellW - 1, maxY - 48 + cellH - 1);
  m.GetImage(3, maxY - 48, 3 + cellW - 1, maxY - 48 + cellH - 1, highlight);
  m.PutImage(3, maxY - 48, highlight, pc::kXorPut);
  const char* items[4] = {"  First  ", " Second  ", "  Third  ", " Fourth  "};
  m.SetColor(15);
  for (int i = 0; i < 4; ++i) {
    m.OutTextXY(72 * i + 1, y, items[i]);
    m.PutImage(72 * i + 1, y, cell, pc::kXorPut);
  }
  int item = 0;
  m.PutImage(1, y, highlight, pc::kOrPut);
  m.OutTextXY(1, y, items[0]);

  // A framed console window with a prompt.
  m.TextColor(4);
  m.Window(1, 1, 80, 25);
  Frame(m, 45, 1, 79, 8);
  m.Window(46, 2, 78, 7);
  m.TextColor(10);
  m.Write("Console text in a window, wrapping at its right edge.");
  m.WriteLn();
  double v = AskReal(m, "Value ? ");
  m.TextColor(11);
  m.Write("Twice: ");
  m.WriteReal(2 * v, 10, 3);
  m.WriteLn();
  m.Write("Sci:   ");
  m.WriteSci(v, 12);
  Beep(m, 100, 5);

  m.SetColor(15);
  for (;;) {
    std::uint8_t k = m.ReadKey();
    if (k == 27) break;
    if (k != 0) continue;
    k = m.ReadKey();
    if (k != pc::scan::kLeft && k != pc::scan::kRight) continue;
    m.PutImage(72 * item + 1, y, highlight, pc::kXorPut);
    m.OutTextXY(72 * item + 1, y, items[item]);
    item = (item + (k == pc::scan::kRight ? 1 : 3)) % 4;
    Beep(m, 500, 5);
    m.OutTextXY(72 * item + 1, y, items[item]);
    m.PutImage(72 * item + 1, y, highlight, pc::kXorPut);
  }
  m.CloseGraph();
  m.RestoreCrtMode();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  pc::ProgramInfo info{"pcdemo", NT_VERSION, "Test picture of the machine layer", "", {}, {}};
  return pc::Launch(argc, argv, info, Demo);
}
