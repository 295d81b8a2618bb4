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
  EXPECT_EQ(At(r, 8, 29), (pc::Cell{U' ', 7, 1}));   // a blank of the text: blue
  EXPECT_EQ(At(r, 9, 29).ch, U' ');                  // beyond the text and the block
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
  r.m.Line(304, 100, 304, 108);  // thick, columns 303..305: one cell only, as a mark
  EXPECT_EQ(r.Text(0, 1, 4), "────");
  EXPECT_EQ(r.Text(0, 3, 4), "┄┄┄┄");
  EXPECT_EQ(At(r, 2, 3).fg, 15);
  EXPECT_EQ(r.Text(24, 10, 3), " │ ");
  EXPECT_EQ(r.Text(37, 6, 3), " ┃ ");
  EXPECT_EQ(At(r, 38, 6).fg, 4);
}

TEST(CellView, EdgesOfAreasAreNotLines) {
  Rig r;
  r.m.SetFillStyle(pc::kSolidFill, 2);
  r.m.Bar(8, 32, 64, 95);  // columns 1..8, one pixel into cell 8; rows 2..5
  // The pixel in cell 8 is the bar's end, an eighth of a cell, not a line.
  EXPECT_EQ(r.Text(0, 3, 10), " ███████▏ ");
  EXPECT_EQ(At(r, 8, 3), (pc::Cell{U'▏', 2, 0}));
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

namespace {

// Every number and word stays separate: a text that would run into one before it in
// its row moves along the row, and one right beside a bar moves off it by a cell.
TEST(CellViewTexts, NumbersThatWouldRunTogetherKeepABlank) {
  Rig r;
  r.m.SetColor(15);
  r.m.OutTextXY(136, 344, "32.00");  // cells 17..21 of row 21
  r.m.OutTextXY(176, 336, "28.25");  // eight pixels higher, but also row 21, cells 22..26
  r.m.OutTextXY(400, 336, "14");
  r.m.OutTextXY(404, 344, "66.8");  // over the 14, pixel for pixel a muddle
  EXPECT_EQ(r.Text(16, 21, 12), " 32.00 28.25");
  EXPECT_EQ(r.Text(49, 21, 9), " 14 66.8 ");
  // A word right beside a dotted (gas) bar or a thin line keeps a blank from it.
  r.m.SetFillStyle(pc::kCloseDotFill, 2);
  r.m.Bar(8, 100, 47, 160);
  r.m.SetColor(4);
  r.m.OutTextXY(49, 150, "Stop in 2");
  EXPECT_EQ(r.Text(0, 9, 16), " ░░░░░ Stop in 2");
  r.m.SetColor(2);
  r.m.Line(300, 380, 300, 420);
  r.m.SetColor(15);
  r.m.OutTextXY(302, 402, "1466.85");
  EXPECT_EQ(r.Text(37, 25, 9), "│ 1466.85");
}

// The menu bar: nine-character items side by side on their bars read whole, blanks
// included, with one blank between them; the one on a bar of its own colour is the
// highlight, in reverse video too.
TEST(CellViewTexts, MenuItemsReadWholeAndTheHighlightIsReversed) {
  Rig r;
  const char* const items[] = {"   Ion   ", " Energy  ", " Travers ", "Thickness",
                               " Arrange ", "Material ", "Tabulate ", " Omega ev"};
  for (int i = 0; i < 8; ++i) {
    r.m.SetFillStyle(pc::kSolidFill, i == 2 ? 5 : 1);
    r.m.Bar(72 * i + 3, 463, 72 * i + 71, 479);
    r.m.SetColor(15);
    r.m.OutTextXY(72 * i + 1, 463, items[i]);
  }
  const std::string row = r.Row(29);
  for (const char* item : items) EXPECT_NE(row.find(item), std::string::npos) << item << " in " << row;
  const std::size_t ion = row.find("   Ion   ");
  EXPECT_EQ(At(r, 3, 29), (pc::Cell{U'I', 15, 1}));
  EXPECT_EQ(At(r, 0, 29), (pc::Cell{U' ', 7, 1}));  // a blank in the bar's colour
  EXPECT_EQ(ion, 0u);
  const pc::CellGrid g = r.m.Cells();
  int reversed = 0;
  for (int col = 0; col < 80; ++col) {
    reversed += g.at(col, 29).reverse;
    if (g.at(col, 29).reverse) {
      EXPECT_EQ(g.at(col, 29).bg, 5) << col;
    }
  }
  EXPECT_EQ(reversed, 9);  // the nine characters of " Travers "
}

// Bars keep their widths to an eighth of a cell, and a thick vertical mark shows however
// thin the bar it is drawn in.
TEST(CellViewTexts, BarWidthsInEighthsAndMarksAlwaysShow) {
  Rig r;
  r.m.SetFillStyle(pc::kSolidFill, 2);
  r.m.Bar(8, 96, 33, 159);  // 26 pixels: three cells and two eighths
  r.m.Bar(84, 96, 86, 159);  // 3 pixels
  EXPECT_EQ(r.Text(0, 7, 6), " ███▎ ");
  EXPECT_EQ(At(r, 4, 7), (pc::Cell{U'▎', 2, 0}));
  r.m.SetLineStyle(pc::kSolidLn, 1, pc::kThickWidth);
  r.m.SetColor(0);
  r.m.Line(85, 112, 85, 127);  // black on the thin green bar: the pixels hardly show it
  EXPECT_EQ(At(r, 10, 7), (pc::Cell{U'┃', 15, 0}));
  r.m.Line(20, 112, 20, 127);  // inside the wide bar
  EXPECT_EQ(At(r, 2, 7), (pc::Cell{U'┃', 0, 2}));
  // A fill over the mark takes it away; a saved picture brings it back.
  pc::Image saved;
  r.m.GetImage(0, 96, 95, 159, saved);
  r.m.SetFillStyle(pc::kSolidFill, 0);
  r.m.Bar(0, 96, 95, 159);
  EXPECT_EQ(pctest::Trim(r.Row(7)), "");
  r.m.PutImage(0, 96, saved, pc::kCopyPut);
  EXPECT_EQ(At(r, 10, 7), (pc::Cell{U'┃', 15, 0}));
}

}  // namespace
