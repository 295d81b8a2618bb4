#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "fake_host.h"
#include "platform/fonts.h"

using pctest::Rig;

namespace {

// Pixels of row y from x1 to x2 as a string of hex digits, one per pixel.
std::string RowOf(const Rig& r, int y, int x1, int x2) {
  std::string s;
  for (int x = x1; x <= x2; ++x) s += "0123456789ABCDEF"[r.Px(x, y)];
  return s;
}

int CountColour(const Rig& r, int x1, int y1, int x2, int y2, int colour) {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) n += r.Px(x, y) == colour;
  return n;
}

TEST(Graphics, StartsAsAVgaScreen) {
  pctest::FakeHost host;
  pc::Machine m(host);
  int driver = pc::kDetect, mode = 0;
  m.InitGraph(driver, mode, "");
  EXPECT_EQ(m.GraphResult(), pc::grOk);
  EXPECT_EQ(driver, pc::kVga);
  EXPECT_EQ(mode, pc::kVgaHi);
  EXPECT_EQ(m.Mode(), pc::VideoMode::Graphics);
  EXPECT_EQ(m.GetMaxX(), 639);
  EXPECT_EQ(m.GetMaxY(), 479);
  EXPECT_EQ(m.GetMaxColor(), 15);
  EXPECT_EQ(m.PixelHeight(), 480);
  EXPECT_EQ(m.TextWidth("W"), 8);
  EXPECT_EQ(m.TextWidth("Thickness"), 72);
  EXPECT_EQ(m.TextHeight("H"), 8);
}

TEST(Graphics, WithoutAdapterInitGraphFailsAndTheTextScreenStays) {
  pctest::FakeHost host;
  pc::Machine m(host, pc::MachineOptions{.noGraphicsAdapter = true});
  m.TextMode(pc::kTextModeC80);
  m.Write("banner");
  int driver = pc::kDetect, mode = 0;
  m.InitGraph(driver, mode, "");
  EXPECT_EQ(m.GraphResult(), pc::grNotDetected);
  EXPECT_EQ(m.GraphResult(), pc::grOk);  // read once, then reset
  EXPECT_EQ(m.Mode(), pc::VideoMode::Text);
  EXPECT_EQ(m.TextAt(0, 0).ch, 'b');
}

TEST(Graphics, ViewportOffsetsAndClipsDrawing) {
  Rig r;
  r.m.SetViewPort(100, 50, 199, 99, true);
  r.m.SetFillStyle(pc::kSolidFill, 4);
  r.m.Bar(-20, -20, 10, 10);  // reaches out of the viewport to the upper left
  EXPECT_EQ(r.Px(100, 50), 4);
  EXPECT_EQ(r.Px(110, 60), 4);
  EXPECT_EQ(r.Px(111, 60), 0);
  EXPECT_EQ(r.Px(99, 50), 0);
  EXPECT_EQ(r.Px(100, 49), 0);
  EXPECT_EQ(CountColour(r, 0, 0, 639, 479, 4), 11 * 11);

  r.m.SetColor(14);
  r.m.Line(50, 20, 300, 20);  // clipped at the right edge of the viewport
  EXPECT_EQ(r.Px(150, 70), 14);
  EXPECT_EQ(r.Px(199, 70), 14);
  EXPECT_EQ(r.Px(200, 70), 0);

  // Without clipping the same call draws beyond the viewport.
  r.m.SetViewPort(100, 50, 199, 99, false);
  r.m.Line(50, 21, 300, 21);
  EXPECT_EQ(r.Px(200, 71), 14);
  EXPECT_EQ(r.Px(400, 71), 14);

  // An invalid viewport is refused and the old one stays.
  r.m.SetViewPort(10, 10, 700, 20, true);
  EXPECT_EQ(r.m.GraphResult(), pc::grError);
  r.m.SetFillStyle(pc::kSolidFill, 2);
  r.m.Bar(0, 0, 0, 0);
  EXPECT_EQ(r.Px(100, 50), 2);
}

TEST(Graphics, ClearViewPortClearsOnlyTheViewport) {
  Rig r;
  r.m.SetFillStyle(pc::kSolidFill, 9);
  r.m.Bar(0, 0, 639, 479);
  r.m.SetViewPort(10, 20, 29, 39, true);
  r.m.ClearViewPort();
  EXPECT_EQ(CountColour(r, 10, 20, 29, 39, 0), 400);
  EXPECT_EQ(r.Px(9, 20), 9);
  EXPECT_EQ(r.Px(30, 39), 9);
  EXPECT_EQ(r.Px(10, 40), 9);
  EXPECT_EQ(CountColour(r, 0, 0, 639, 479, 0), 400);
}

// Clearing a rectangle forgets a text character exactly when the rectangle covers at
// least half of the character's box: every rectangle around an 8 x 8 character (off the
// 8-pixel grid) and around a 16-pixel console character, from missing it to covering it.
TEST(Graphics, ClearingForgetsTheCharactersItMostlyCovers) {
  Rig r;
  struct Character {
    int x, y, height;
  };
  for (const Character c : {Character{203, 117, 8}, Character{80, 160, 16}}) {
    const auto draw = [&] {
      r.m.SetViewPort(0, 0, 639, 479, true);
      if (c.height == 8) {
        r.m.OutTextXY(c.x, c.y, "H");
      } else {
        r.m.TextColor(15);
        r.m.GotoXY(c.x / 8 + 1, c.y / 16 + 1);
        r.m.Write('H');
      }
    };
    int forgotten = 0, kept = 0;
    for (int x1 = c.x - 6; x1 <= c.x + 6; ++x1) {
      for (int x2 = x1; x2 <= c.x + 13; ++x2) {
        for (int y1 = c.y - 10; y1 <= c.y + c.height - 1; ++y1) {
          for (int y2 = y1; y2 <= c.y + c.height + 5; ++y2) {
            draw();
            r.m.SetViewPort(x1, y1, x2, y2, true);
            r.m.ClearViewPort();
            r.m.SetViewPort(0, 0, 639, 479, true);
            pc::Image around;
            r.m.GetImage(c.x - 8, c.y - 16, c.x + 15, c.y + 31, around);
            const int across = std::min(x2, c.x + 7) - std::max(x1, c.x) + 1;
            const int down = std::min(y2, c.y + c.height - 1) - std::max(y1, c.y) + 1;
            const bool mostly = across > 0 && down > 0 && 2 * across * down >= 8 * c.height;
            ASSERT_EQ(around.glyphs.empty(), mostly)
                << "height " << c.height << ", cleared " << x1 << "," << y1 << " - " << x2 << "," << y2;
            (mostly ? forgotten : kept)++;
          }
        }
      }
    }
    EXPECT_GT(forgotten, 100);
    EXPECT_GT(kept, 100);
  }
}

TEST(Graphics, XorTwiceRestoresThePicture) {
  Rig r;
  r.m.SetFillStyle(pc::kSolidFill, 3);
  r.m.Bar(5, 5, 40, 30);
  r.m.SetColor(12);
  r.m.OutTextXY(8, 10, "Abc");
  pc::Image before, block;
  r.m.GetImage(0, 0, 63, 47, before);
  r.m.SetFillStyle(pc::kSolidFill, 13);
  r.m.Bar(100, 100, 120, 120);
  r.m.GetImage(100, 100, 120, 120, block);
  r.m.PutImage(10, 8, block, pc::kXorPut);
  pc::Image between;
  r.m.GetImage(0, 0, 63, 47, between);
  EXPECT_NE(between.pixels, before.pixels);
  r.m.PutImage(10, 8, block, pc::kXorPut);
  pc::Image after;
  r.m.GetImage(0, 0, 63, 47, after);
  EXPECT_EQ(after.pixels, before.pixels);
}

TEST(Graphics, OrAndXorMixColours) {
  Rig r;
  pc::Image blue, red;
  r.m.SetFillStyle(pc::kSolidFill, 1);
  r.m.Bar(0, 0, 68, 32);
  r.m.GetImage(0, 0, 68, 32, blue);
  r.m.PutImage(0, 0, blue, pc::kXorPut);  // blanks the block again
  EXPECT_EQ(CountColour(r, 0, 0, 68, 32, 0), 69 * 33);
  r.m.SetFillStyle(pc::kSolidFill, 4);
  r.m.Bar(0, 0, 68, 32);
  r.m.GetImage(0, 0, 68, 32, red);
  r.m.PutImage(0, 0, red, pc::kXorPut);

  // White text XOR a blue block: yellow text on blue.
  r.m.SetColor(15);
  r.m.OutTextXY(1, 200, "Ion");
  r.m.PutImage(1, 200, blue, pc::kXorPut);
  const std::uint8_t* glyphI = pc::font::kGraphics[static_cast<unsigned char>('I')];
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(r.Px(1 + x, 200 + y), (glyphI[y] & (0x80 >> x)) ? 14 : 1) << x << "," << y;
    }
  }
  // Red OR blue: magenta.
  r.m.PutImage(100, 300, blue, pc::kCopyPut);
  r.m.PutImage(100, 300, red, pc::kOrPut);
  EXPECT_EQ(CountColour(r, 100, 300, 168, 332, 5), 69 * 33);
}

TEST(Graphics, ImageReachingBelowTheLastRowIsDrawnDownToIt) {
  Rig r;
  pc::Image blue;
  r.m.SetFillStyle(pc::kSolidFill, 1);
  r.m.Bar(0, 0, 68, 32);
  r.m.GetImage(0, 0, 68, 32, blue);
  r.m.SetFillStyle(pc::kSolidFill, 0);
  r.m.Bar(0, 0, 68, 32);
  r.m.PutImage(1, 463, blue, pc::kXorPut);
  EXPECT_EQ(CountColour(r, 1, 463, 69, 479, 1), 69 * 17);
  EXPECT_EQ(r.Px(1, 462), 0);
  EXPECT_EQ(r.Px(70, 470), 0);
  EXPECT_EQ(r.m.ImageSize(0, 0, 68, 32), 6u + 33u * 4u * 9u);
}

TEST(Graphics, LineStyles) {
  Rig r;
  r.m.SetColor(15);
  r.m.SetLineStyle(pc::kDottedLn, 1, pc::kNormWidth);
  r.m.Line(0, 10, 19, 10);
  EXPECT_EQ(RowOf(r, 10, 0, 19), "FF00FF00FF00FF00FF00");
  r.m.Line(5, 20, 5, 27);  // vertical, from the top
  std::string column;
  for (int y = 20; y <= 27; ++y) column += r.Px(5, y) ? '#' : '.';
  EXPECT_EQ(column, "##..##..");

  r.m.SetLineStyle(pc::kSolidLn, 1, pc::kThickWidth);
  r.m.SetColor(12);
  r.m.Line(100, 50, 140, 50);  // thick horizontal: three rows
  EXPECT_EQ(CountColour(r, 100, 49, 140, 51, 12), 41 * 3);
  EXPECT_EQ(r.Px(120, 48), 0);
  EXPECT_EQ(r.Px(120, 52), 0);
  r.m.Line(200, 100, 200, 108);  // thick vertical: three columns
  EXPECT_EQ(CountColour(r, 199, 100, 201, 108, 12), 27);
  EXPECT_EQ(r.Px(198, 104), 0);
  EXPECT_EQ(r.Px(202, 104), 0);

  // A thick line clipped by the viewport leaves everything outside untouched.
  r.m.SetViewPort(300, 300, 349, 349, true);
  r.m.Line(-10, 0, 60, 0);
  EXPECT_EQ(r.Px(299, 300), 0);
  EXPECT_EQ(r.Px(299, 299), 0);
  EXPECT_EQ(CountColour(r, 300, 300, 349, 301, 12), 100);
  EXPECT_EQ(CountColour(r, 250, 299, 400, 299, 12), 0);
  EXPECT_EQ(r.Px(350, 300), 0);
}

TEST(Graphics, DiagonalLineReachesBothEnds) {
  Rig r;
  r.m.SetColor(2);
  r.m.Line(10, 10, 40, 20);
  EXPECT_EQ(r.Px(10, 10), 2);
  EXPECT_EQ(r.Px(40, 20), 2);
  EXPECT_EQ(CountColour(r, 0, 0, 639, 479, 2), 31);  // one pixel per column
}

TEST(Graphics, CloseDotFillIsAlignedToTheScreen) {
  Rig r;
  r.m.SetFillStyle(pc::kCloseDotFill, 2);
  r.m.SetViewPort(3, 0, 639, 479, true);
  r.m.Bar(0, 0, 15, 3);  // screen columns 3..18
  EXPECT_EQ(RowOf(r, 0, 2, 19), "002000200020002000");
  EXPECT_EQ(RowOf(r, 1, 2, 19), "000000000000000000");
  EXPECT_EQ(RowOf(r, 2, 2, 19), "000020002000200020");
  EXPECT_EQ(RowOf(r, 3, 2, 19), "000000000000000000");

  // The clear pixels take the background colour; the empty fill is all background.
  r.m.SetViewPort(0, 0, 639, 479, true);
  r.m.SetFillStyle(pc::kSolidFill, 14);
  r.m.Bar(0, 10, 15, 20);
  r.m.SetFillStyle(pc::kEmptyFill, 14);
  r.m.Bar(0, 10, 7, 20);
  EXPECT_EQ(RowOf(r, 15, 0, 15), "00000000EEEEEEEE");
}

TEST(Graphics, OutTextXYDrawsWithoutBackground) {
  Rig r;
  r.m.SetFillStyle(pc::kSolidFill, 4);
  r.m.Bar(0, 0, 100, 20);
  r.m.SetViewPort(10, 5, 100, 20, true);
  r.m.SetColor(15);
  r.m.OutTextXY(2, 3, "AB");
  for (int ch = 0; ch < 2; ++ch) {
    const std::uint8_t* glyph = pc::font::kGraphics[static_cast<unsigned char>("AB"[ch])];
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(r.Px(12 + 8 * ch + x, 8 + y), (glyph[y] & (0x80 >> x)) ? 15 : 4);
      }
    }
  }
  EXPECT_GT(CountColour(r, 12, 8, 27, 15, 15), 20);
  // A character that does not fit the viewport whole is left out.
  r.m.OutTextXY(82, 3, "WW");
  EXPECT_GT(CountColour(r, 92, 8, 99, 15, 15), 0);
  EXPECT_EQ(CountColour(r, 100, 8, 110, 15, 15), 0);
}

TEST(Graphics, OperationsOutsideGraphicsDoNothing) {
  Rig r(false);
  r.m.SetFillStyle(pc::kSolidFill, 4);
  r.m.Bar(0, 0, 10, 10);
  EXPECT_EQ(r.m.GraphResult(), pc::grNoInitGraph);
  EXPECT_EQ(r.m.Mode(), pc::VideoMode::Text);
  EXPECT_EQ(r.m.PixelHeight(), 400);
}

TEST(Fonts, CoverCodePage437) {
  auto rows = [](int ch, bool big) {
    std::vector<std::uint8_t> r;
    if (big) r.assign(pc::font::kConsole[ch], pc::font::kConsole[ch] + 16);
    else r.assign(pc::font::kGraphics[ch], pc::font::kGraphics[ch] + 8);
    return r;
  };
  for (bool big : {true, false}) {
    for (int blank : {0, 32, 255}) {
      for (auto r : rows(blank, big)) EXPECT_EQ(r, 0) << blank;
    }
    auto line = rows(196, big);  // ─: one full row
    EXPECT_NE(std::find(line.begin(), line.end(), 0xFF), line.end());
    auto bar = rows(179, big);  // │: the same column in every row
    for (auto r : bar) EXPECT_EQ(r, bar[0]);
    EXPECT_NE(bar[0], 0);
    for (auto r : rows(219, big)) EXPECT_EQ(r, 0xFF);  // █
    EXPECT_NE(rows('A', big), rows('B', big));
    EXPECT_NE(rows(224, big), rows(225, big));  // α is not ß
    EXPECT_NE(rows(226, big), rows(195, big));  // Γ is not ├
  }
}

TEST(Graphics, CloseGraphReturnsToTheTextScreen) {
  Rig r;
  r.m.SetFillStyle(pc::kSolidFill, 4);
  r.m.Bar(0, 0, 10, 10);
  r.m.CloseGraph();
  r.m.RestoreCrtMode();
  EXPECT_EQ(r.m.Mode(), pc::VideoMode::Text);
  EXPECT_EQ(r.m.Cells().rows, 25);
  int driver = pc::kDetect, mode = 0;
  r.m.InitGraph(driver, mode, "");
  EXPECT_EQ(r.Px(5, 5), 0);  // a fresh graphics screen
}

}  // namespace

namespace {

// A screen with console text, graphics text, a bar and a stop mark.
void DrawScene(pc::Machine& m) {
  m.Window(2, 2, 30, 6);
  m.TextColor(14);
  m.Write("console text");
  m.SetFillStyle(pc::kSolidFill, 2);
  m.Bar(100, 200, 180, 260);
  m.SetColor(15);
  m.OutTextXY(104, 204, "on the bar");
  m.SetLineStyle(pc::kSolidLn, 0, pc::kThickWidth);
  m.Line(140, 190, 140, 270);
  m.SetViewPort(300, 300, 400, 350, true);
  m.SetColor(12);
}

// What comes next: console text at the cursor and graphics text in the viewport, with
// the colours, styles and window left in force.
void DrawNext(pc::Machine& m) {
  m.Write(" and more");
  m.OutTextXY(0, 0, "next");
  m.Bar(10, 10, 30, 30);
  m.Line(0, 40, 90, 40);
}

}  // namespace

// An overlay drawn between a snapshot and its restore leaves no trace: the pixels, the
// cell view and everything drawn afterwards are those of a machine that never showed it.
TEST(Graphics, RestoredDisplayIsAsIfNothingHadBeenDrawn) {
  Rig plain, overlaid;
  DrawScene(plain.m);
  DrawScene(overlaid.m);
  auto snapshot = overlaid.m.SaveDisplay();
  pc::Machine& m = overlaid.m;
  m.Window(1, 1, 80, 25);
  m.TextColor(15);
  m.TextBackground(1);
  m.ClrScr();
  m.Write("an overlay over the whole screen");
  m.SetViewPort(0, 0, 639, 479, false);
  m.SetFillStyle(pc::kCloseDotFill, 4);
  m.Bar(0, 0, 639, 479);
  m.SetColor(3);
  m.OutTextXY(8, 8, "overlay");
  m.SetLineStyle(pc::kSolidLn, 0, pc::kThickWidth);
  m.Line(320, 0, 320, 479);
  EXPECT_NE(plain.m.Cells().ToText(), m.Cells().ToText());
  m.RestoreDisplay(*snapshot);

  EXPECT_EQ(plain.m.Cells().ToText(), m.Cells().ToText());
  EXPECT_EQ(0, std::memcmp(plain.m.Pixels(), m.Pixels(), 640 * 480));
  DrawNext(plain.m);
  DrawNext(m);
  EXPECT_EQ(plain.m.Cells().ToText(), m.Cells().ToText());
  EXPECT_EQ(0, std::memcmp(plain.m.Pixels(), m.Pixels(), 640 * 480));
  EXPECT_EQ(plain.m.WhereX(), m.WhereX());
  EXPECT_EQ(plain.m.GetColor(), m.GetColor());
}
