// Console cells on the graphics screen are drawn when something needs them. The same
// random run of console and graphics operations on two machines, one of them asked for
// its picture after every operation (so that every cell is drawn at once), must give
// the same pixels, cell view, texts and marks whenever both are looked at.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "fake_host.h"

using pctest::Rig;

namespace {

struct Pair {
  Rig eager, lazy;
  template <class F>
  void Do(F f) {
    f(eager.m);
    f(lazy.m);
    if (eager.m.Mode() == pc::VideoMode::Graphics) eager.m.Pixels();
  }
};

// Everything the two machines show and remember of the picture.
void ExpectSame(Pair& p, const std::string& where) {
  SCOPED_TRACE(where);
  pc::Machine& a = p.eager.m;
  pc::Machine& b = p.lazy.m;
  ASSERT_EQ(a.Mode(), b.Mode());
  ASSERT_EQ(a.PixelHeight(), b.PixelHeight());
  const std::size_t n = static_cast<std::size_t>(a.PixelWidth()) * a.PixelHeight();
  EXPECT_EQ(std::memcmp(a.Pixels(), b.Pixels(), n), 0) << "pixels differ";
  const pc::CellGrid ca = a.Cells(), cb = b.Cells();
  EXPECT_EQ(ca.ToText(), cb.ToText());
  EXPECT_TRUE(ca.cells == cb.cells) << "cell colours differ";
  pc::Image ia, ib;
  a.GetImage(0, 0, pc::kGraphWidth - 1, pc::kGraphHeight - 1, ia);
  b.GetImage(0, 0, pc::kGraphWidth - 1, pc::kGraphHeight - 1, ib);
  EXPECT_TRUE(ia.glyphs == ib.glyphs) << "texts differ (" << ia.glyphs.size() << " and " << ib.glyphs.size() << ")";
  EXPECT_TRUE(ia.marks == ib.marks) << "marks differ";
}

std::string RandomText(std::mt19937& rng) {
  static const std::string kChars = std::string("  ab9.-|XyZ") + char(179) + char(196) + char(219) + char(218) + "\r\n\b";
  std::string s(std::uniform_int_distribution<int>(1, 90)(rng), ' ');
  for (char& c : s) c = kChars[std::uniform_int_distribution<std::size_t>(0, kChars.size() - 1)(rng)];
  return s;
}

void RandomRun(unsigned seed) {
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // Positions near the console's cell lines, where a text lies half in a cell.
  auto nearCellX = [&] { return 8 * pick(0, 79) + pick(-5, 5); };
  auto nearCellY = [&] { return 16 * pick(0, 29) + pick(-9, 9); };
  Pair p;
  std::vector<std::shared_ptr<const pc::Machine::DisplaySnapshot>> saved(2);
  pc::Image images[2];  // the eager and the lazy machine's copy of one image
  for (int step = 0; step < 400; ++step) {
    const int op = pick(0, 99);
    if (op < 40) {
      const std::string text = RandomText(rng);
      const int fg = pick(0, 15);
      p.Do([&](pc::Machine& m) {
        m.TextColor(fg);
        m.Write(text);
      });
    } else if (op < 48) {
      const int x1 = pick(1, 70), y1 = pick(1, 22), x2 = pick(x1, 80), y2 = pick(y1, 25);
      const int gx = pick(1, 12), gy = pick(1, 6);
      p.Do([&](pc::Machine& m) {
        m.Window(x1, y1, x2, y2);
        m.GotoXY(gx, gy);
      });
    } else if (op < 52) {
      const bool all = pick(0, 1) != 0;
      p.Do([&](pc::Machine& m) { all ? m.ClrScr() : m.ClrEol(); });
    } else if (op < 62) {
      const int x = pick(0, 1) ? nearCellX() : pick(-20, 640), y = pick(0, 1) ? nearCellY() : pick(-10, 480);
      const int colour = pick(0, 15);
      const std::string text = RandomText(rng).substr(0, static_cast<std::size_t>(pick(1, 12)));
      p.Do([&](pc::Machine& m) {
        m.SetColor(colour);
        m.OutTextXY(x, y, text);
      });
    } else if (op < 70) {
      const int x1 = nearCellX(), y1 = nearCellY(), x2 = x1 + pick(0, 200), y2 = y1 + pick(0, 120);
      const int pattern = pick(0, 11), colour = pick(0, 15);
      p.Do([&](pc::Machine& m) {
        m.SetFillStyle(pattern, colour);
        m.Bar(x1, y1, x2, y2);
      });
    } else if (op < 76) {
      const int x = nearCellX(), y1 = pick(0, 470), y2 = y1 + pick(0, 200), x2 = pick(0, 1) ? x : x + pick(-50, 50);
      const int thick = pick(0, 1) ? pc::kThickWidth : pc::kNormWidth, colour = pick(0, 15);
      p.Do([&](pc::Machine& m) {
        m.SetColor(colour);
        m.SetLineStyle(pc::kSolidLn, 0, thick);
        m.Line(x, y1, x2, y2);
      });
    } else if (op < 82) {
      const int x1 = nearCellX(), y1 = nearCellY(), x2 = x1 + pick(0, 300), y2 = y1 + pick(0, 200);
      p.eager.m.GetImage(x1, y1, x2, y2, images[0]);
      p.lazy.m.GetImage(x1, y1, x2, y2, images[1]);
    } else if (op < 88) {
      const int x = pick(0, 1) ? nearCellX() : pick(-10, 600), y = pick(0, 1) ? nearCellY() : pick(-10, 460);
      const int mode = pick(0, 4);
      p.eager.m.PutImage(x, y, images[0], mode);
      p.lazy.m.PutImage(x, y, images[1], mode);
      if (p.eager.m.Mode() == pc::VideoMode::Graphics) p.eager.m.Pixels();
    } else if (op < 92) {
      const int x1 = pick(0, 300), y1 = pick(0, 200), x2 = pick(x1, 639), y2 = pick(y1, 479);
      const bool clear = pick(0, 1) != 0;
      const int bk = pick(0, 15);
      p.Do([&](pc::Machine& m) {
        m.SetViewPort(x1, y1, x2, y2, true);
        m.SetBkColor(bk);
        if (clear) m.ClearViewPort();
        m.SetBkColor(0);
        m.SetViewPort(0, 0, 639, 479, true);
      });
    } else if (op < 95) {
      saved[0] = p.eager.m.SaveDisplay();
      saved[1] = p.lazy.m.SaveDisplay();
    } else if (op < 98) {
      if (saved[0]) {
        p.eager.m.RestoreDisplay(*saved[0]);
        p.lazy.m.RestoreDisplay(*saved[1]);
      }
    } else {
      const bool close = pick(0, 1) != 0;
      p.Do([&](pc::Machine& m) {
        close ? m.CloseGraph() : m.RestoreCrtMode();
        m.Write("text mode");
        int driver = pc::kDetect, mode = 0;
        m.InitGraph(driver, mode, "");
      });
    }
    if (step % 100 == 99) ExpectSame(p, "seed " + std::to_string(seed) + ", step " + std::to_string(step));
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(DeferredCells, DrawnLateTheyGiveWhatDrawingAtOnceGives) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    RandomRun(seed);
    if (::testing::Test::HasFailure()) break;
  }
}

// Scenes where a cell drawn late could differ, an operation a step: a panel cleared
// with blanks and filled in before anyone looks, then scrolled, with texts on the
// window's edges; a mark in a scrolled window; texts half in a cell written after them
// beside or in a scrolled window, or beside a saved image.
TEST(DeferredCells, ScrolledWindowsAndTextsHalfInACell) {
  using Step = std::function<void(pc::Machine&)>;
  auto text = [](int x, int y, const char* t) {
    return Step([=](pc::Machine& m) {
      m.SetColor(13);
      m.OutTextXY(x, y, t);
    });
  };
  auto write = [](int col, int row, std::string t) {  // 1-based, in the window in force
    return Step([=](pc::Machine& m) {
      m.GotoXY(col, row);
      m.TextColor(7);
      m.Write(t);
    });
  };
  const Step panel = [](pc::Machine& m) { m.Window(21, 3, 60, 8); };
  const Step screen = [](pc::Machine& m) { m.Window(1, 1, 80, 25); };
  const Step mark = [](pc::Machine& m) {
    m.SetLineStyle(pc::kSolidLn, 0, pc::kThickWidth);
    m.SetColor(12);
    m.Line(244, 100, 244, 108);  // within one cell row of the panel
  };
  const Step scroll = write(40, 6, "!");  // the panel's last cell: it scrolls
  std::vector<Step> fill{panel, [](pc::Machine& m) {
                           m.TextColor(0);
                           m.Write(std::string(40 * 6, ' '));  // fills the panel and scrolls it
                         }};
  for (int i = 0; i < 9; ++i) fill.push_back(write(1, std::min(i + 1, 6), "line " + std::to_string(i) + "\r\n"));
  struct Scene {
    const char* what;
    std::vector<Step> steps;
  };
  std::vector<Scene> scenes = {
      {"texts on the edges", {text(156, 40, "edge"), text(300, 72, "mid")}},
      {"a mark in the panel", {mark, panel, write(11, 5, "over the mark"), scroll}},
      // Column 19 beside the panel forgets a text half in it and half in the panel.
      {"a text on the panel's left edge", {text(156, 100, "e"), write(20, 7, "Z"), panel, scroll}},
      // Row 2, the panel's top one, forgets a text half in it and half in row 3.
      {"a text on the top line of the panel's second row", {text(200, 44, "k"), write(26, 3, "Z"), panel, scroll}},
      {"a text on the panel's right edge", {text(476, 100, "r"), panel, write(40, 5, "Z"), scroll}},
      {"texts on the top line and below the panel",
       {text(304, 28, "t"), text(304, 124, "b"), panel, write(19, 1, "Z"), write(19, 6, "Z"), scroll}},
      {"a text half in a cell beside an image", {text(84, 84, "h"), write(12, 6, "x")}},
  };
  scenes[0].steps.insert(scenes[0].steps.end(), fill.begin(), fill.end());
  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.what);
    Pair p;
    for (const Step& step : scene.steps) p.Do(step);
    p.Do(screen);
    // An image of the screen's left part, the text in column 10 of row 5 half in it.
    pc::Image a, b;
    p.eager.m.GetImage(0, 0, 87, 479, a);
    p.lazy.m.GetImage(0, 0, 87, 479, b);
    EXPECT_TRUE(a.glyphs == b.glyphs);
    ExpectSame(p, "the scene");
    if (scene.steps.size() > 10) {
      EXPECT_NE(p.lazy.Row(6).find("line 8"), std::string::npos) << p.lazy.Row(6);
    }
  }
}

}  // namespace
