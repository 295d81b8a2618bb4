#include <gtest/gtest.h>

#include "fake_host.h"

using pctest::Rig;

namespace {

pc::Cell At(const Rig& r, int col, int row) { return r.m.Cells().at(col, row); }

TEST(CellView, TextModeIsTheTextScreenInUnicode) {
  Rig r(false);
  r.m.TextMode(pc::kTextModeC80);
  r.m.TextColor(4);
  r.m.TextBackground(1);
  for (int c : {218, 196, 191, 179, 192, 217}) r.m.Write(static_cast<char>(c));
  r.m.TextColor(15);
  r.m.Write("Az");
  pc::CellGrid g = r.m.Cells();
  EXPECT_EQ(g.cols, 80);
  EXPECT_EQ(g.rows, 25);
  EXPECT_EQ(r.Text(0, 0, 9), "┌─┐│└┘Az ");
  EXPECT_EQ(g.at(0, 0), (pc::Cell{U'┌', 4, 1}));
  EXPECT_EQ(g.at(6, 0), (pc::Cell{U'A', 15, 1}));
  std::string text = g.ToText();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
  EXPECT_EQ(text.substr(text.size() - 81), std::string(80, ' ') + "\n");  // trailing blanks kept
}

TEST(CellView, GraphicsTextLandsWhereItsGlyphsAre) {
  Rig r;
  EXPECT_EQ(r.m.Cells().rows, 30);
  r.m.SetColor(10);
  r.m.OutTextXY(13, 37, "Hi");  // middle of the glyphs at y 40.5: row 2; x 13 is nearest column 2
  r.m.OutTextXY(1, 463, "   Ion   ");
  r.m.SetColor(0);
  r.m.OutTextXY(100, 100, "hidden");  // black on black cannot be seen
  EXPECT_EQ(At(r, 2, 2), (pc::Cell{U'H', 10, 0}));
  EXPECT_EQ(At(r, 3, 2), (pc::Cell{U'i', 10, 0}));
  EXPECT_EQ(r.Text(0, 29, 10), "   Ion    ");
  EXPECT_EQ(pctest::Trim(r.Row(6)), "");
}

TEST(CellView, XorHighlightShowsTheRealColours) {
  Rig r;
  pc::Image blue;
  r.m.SetFillStyle(pc::kSolidFill, 1);
  r.m.Bar(3, 431, 71, 463);
  r.m.GetImage(3, 431, 71, 463, blue);
  r.m.PutImage(3, 431, blue, pc::kXorPut);
  r.m.SetColor(15);
  r.m.OutTextXY(1, 463, " Energy  ");
  r.m.PutImage(1, 463, blue, pc::kXorPut);
  EXPECT_EQ(At(r, 1, 29), (pc::Cell{U'E', 14, 1}));  // yellow on blue
  EXPECT_EQ(At(r, 8, 29).ch, U'█');                  // blue cell without text
  EXPECT_EQ(At(r, 8, 29).fg, 1);
  EXPECT_EQ(At(r, 3, 28).ch, U' ');  // the top row of the block is an edge, not a line
}

TEST(CellView, FillsAndCopiesForgetTextsXorKeepsThem) {
  Rig r;
  r.m.SetColor(15);
  r.m.OutTextXY(0, 0, "AB");
  r.m.OutTextXY(0, 160, "CD");
  pc::Image saved, box;
  r.m.GetImage(0, 160, 79, 175, saved);

  r.m.SetFillStyle(pc::kSolidFill, 0);
  r.m.Bar(0, 0, 7, 7);  // covers the A
  EXPECT_EQ(r.Text(0, 0, 2), " B");

  r.m.SetFillStyle(pc::kSolidFill, 4);
  r.m.Bar(200, 200, 207, 215);
  r.m.GetImage(200, 200, 207, 215, box);  // as big as one cell
  r.m.PutImage(0, 160, box, pc::kXorPut);  // XOR keeps the text, in its new colour
  EXPECT_EQ(At(r, 0, 10), (pc::Cell{U'C', 11, 4}));
  r.m.PutImage(0, 160, box, pc::kCopyPut);  // a copy covers it
  EXPECT_EQ(r.Text(0, 10, 2), "█D");

  r.m.PutImage(0, 160, saved, pc::kCopyPut);  // the saved picture brings its texts back
  EXPECT_EQ(At(r, 0, 10), (pc::Cell{U'C', 15, 0}));
  EXPECT_EQ(r.Text(0, 10, 2), "CD");

  r.m.ClearViewPort();
  EXPECT_EQ(pctest::Trim(r.Row(10)), "");
}

TEST(CellView, ConsoleCellsShowTheirCharacters) {
  Rig r;
  r.m.SetFillStyle(pc::kSolidFill, 2);
  r.m.Bar(0, 0, 639, 479);
  r.m.TextColor(4);
  r.m.Window(55, 1, 79, 9);
  r.m.Write(static_cast<char>(218));
  r.m.Write(static_cast<char>(196));
  r.m.TextColor(14);
  r.m.Write("Einput :");
  EXPECT_EQ(At(r, 54, 0), (pc::Cell{U'┌', 4, 0}));
  EXPECT_EQ(r.Text(54, 0, 10), "┌─Einput :");
  EXPECT_EQ(At(r, 56, 0).fg, 14);
  EXPECT_EQ(At(r, 53, 0), (pc::Cell{U'█', 2, 2}));
  // A blank in colour 0 erases the cell's text.
  r.m.GotoXY(3, 1);
  r.m.TextColor(0);
  r.m.Write(' ');
  EXPECT_EQ(At(r, 56, 0), (pc::Cell{U' ', 7, 0}));
}

// Block cells: a 16-pixel-high colour band at various heights.
struct BlockCase {
  const char* name;
  int y1, y2;    // rows of a red bar over cell row 1 (pixels 16..31)
  char32_t ch;   // what cell (1, 1) shows
  int fg, bg;
};

class Blocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(Blocks, HalvesByMajority) {
  const BlockCase& c = GetParam();
  Rig r;
  r.m.SetFillStyle(pc::kSolidFill, 4);
  r.m.Bar(0, c.y1, 100, c.y2);
  pc::Cell cell = At(r, 1, 1);
  EXPECT_EQ(cell.ch, c.ch);
  EXPECT_EQ(cell.fg, c.fg);
  EXPECT_EQ(cell.bg, c.bg);
}

INSTANTIATE_TEST_SUITE_P(CellView, Blocks,
                         ::testing::Values(BlockCase{"Full", 16, 31, U'█', 4, 4},
                                           BlockCase{"UpperHalf", 16, 23, U'▀', 4, 0},
                                           BlockCase{"LowerHalf", 24, 31, U'▄', 4, 0},
                                           BlockCase{"MostOfUpper", 16, 21, U'▀', 4, 0},
                                           BlockCase{"SpillingFromAbove", 0, 20, U'▀', 4, 0},
                                           BlockCase{"Nothing", 40, 50, U' ', 7, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CellView, ThinLinesDoNotVanish) {
  Rig r;
  r.m.SetColor(15);
  r.m.Line(0, 20, 100, 20);  // row 1
  r.m.SetLineStyle(pc::kDottedLn, 1, pc::kNormWidth);
  r.m.Line(0, 53, 100, 53);  // row 3
  r.m.SetLineStyle(pc::kSolidLn, 1, pc::kNormWidth);
  r.m.Line(203, 0, 203, 479);  // column 25
  r.m.SetLineStyle(pc::kSolidLn, 1, pc::kThickWidth);
  r.m.SetColor(4);
  r.m.Line(304, 100, 304, 108);  // thick, columns 303..305: one cell only
  EXPECT_EQ(r.Text(0, 1, 4), "────");
  EXPECT_EQ(r.Text(0, 3, 4), "┄┄┄┄");
  EXPECT_EQ(At(r, 2, 3).fg, 15);
  EXPECT_EQ(r.Text(24, 10, 3), " │ ");
  EXPECT_EQ(r.Text(37, 6, 3), " │ ");
  EXPECT_EQ(At(r, 38, 6).fg, 4);
}

TEST(CellView, EdgesOfAreasAreNotLines) {
  Rig r;
  r.m.SetFillStyle(pc::kSolidFill, 2);
  r.m.Bar(8, 32, 64, 95);  // columns 1..8, one pixel into cell 8; rows 2..5
  EXPECT_EQ(r.Text(0, 3, 10), " ███████  ");
}

TEST(CellView, CloseDotFillShowsAsShade) {
  Rig r;
  r.m.SetFillStyle(pc::kCloseDotFill, 2);
  r.m.Bar(0, 0, 63, 63);
  EXPECT_EQ(r.Text(0, 1, 9), "░░░░░░░░ ");
  EXPECT_EQ(At(r, 3, 1).fg, 2);
}

TEST(CellView, DottedArrowThroughABarAndTextBeside) {
  Rig r;
  r.m.SetFillStyle(pc::kSolidFill, 2);
  r.m.Bar(120, 206, 200, 343);
  r.m.SetColor(15);
  r.m.OutTextXY(1, 247, "He-4   --->");
  r.m.SetLineStyle(pc::kDottedLn, 1, pc::kNormWidth);
  r.m.Line(88, 250, 220, 250);
  r.m.OutTextXY(220, 247, ">");
  std::string row = r.Row(15);
  EXPECT_EQ(row.substr(0, 11), "He-4   --->");
  EXPECT_EQ(r.Text(11, 15, 18), "┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄>");
  EXPECT_EQ(At(r, 20, 15), (pc::Cell{U'┄', 15, 2}));  // white on the green bar
  EXPECT_EQ(At(r, 20, 14), (pc::Cell{U'█', 2, 2}));
}

TEST(CellView, ArrowThroughACloseDotBar) {
  Rig r;
  r.m.SetFillStyle(pc::kCloseDotFill, 2);
  r.m.Bar(160, 206, 239, 343);
  r.m.SetColor(15);
  r.m.SetLineStyle(pc::kDottedLn, 1, pc::kNormWidth);
  r.m.Line(100, 250, 300, 250);
  EXPECT_EQ(r.Text(20, 14, 10), "░░░░░░░░░░");
  EXPECT_EQ(r.Text(20, 15, 10), "┄┄┄┄┄┄┄┄┄┄");
  EXPECT_EQ(At(r, 25, 15).fg, 15);
}

TEST(CellView, TextReachingIntoTheNextRowLeavesNoTraces) {
  Rig r;
  r.m.SetColor(10);
  r.m.OutTextXY(265, 31, "1:   1.50000  1.310");  // glyph tops in row 1, middles in row 2
  r.m.OutTextXY(265, 108, "[ mg/cm^2]   g/cm^3");  // bottoms in row 7
  EXPECT_EQ(pctest::Trim(r.Row(1)), "");
  EXPECT_EQ(pctest::Trim(r.Row(2)), std::string(33, ' ') + "1:   1.50000  1.310");
  EXPECT_EQ(pctest::Trim(r.Row(7)), "");
}

}  // namespace
