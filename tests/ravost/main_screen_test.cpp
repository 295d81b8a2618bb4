// The main screen: menu bar and highlight, the key map and its twins, the depth
// probe, redefining and adding materials.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <functional>

#include "common/numfmt.h"
#include "harness.h"
#include "ravost/residual.h"
#include "ravost/shell.h"
#include "ravost/stopping.h"

namespace ravost::test {
namespace {

constexpr int kBarY = 463;  // maxY - 2 charHeight on the 640 x 480 screen
int ItemX(int i) { return 72 * i + 1; }

// Text colour and cell colour of menu item i.
void ExpectItem(const Session& s, int i, int text, int cell) {
  SCOPED_TRACE("item " + std::to_string(i));
  // The cell is 69 pixels wide: the ninth character's last columns lie beside it.
  EXPECT_EQ(s.Graph(ItemX(i), kBarY, 8, text), std::string(kMenuItems[static_cast<std::size_t>(i)].substr(0, 8)));
  EXPECT_EQ(s.Pixel(ItemX(i) + 68, 476), cell);  // the cell reaches the bottom edge
  EXPECT_EQ(s.Pixel(ItemX(i) + 1, 479), cell);
  EXPECT_EQ(s.Pixel(ItemX(i) + 69, 470), 0);     // 3-pixel gap to the next cell
}

TEST(MenuBar, DrawnWithTheFirstItemHighlighted) {
  Session s;
  s.Start(Script().Line("0"));
  ExpectItem(s, 0, 15, 5);
  for (int i = 1; i < 8; ++i) ExpectItem(s, i, 14, 1);
  EXPECT_EQ(s.Graph(282, 442, 38, 2), "Alt M:change units; Alt R :set density");
  // The block drawn to make the cell images is taken off the screen again.
  EXPECT_EQ(s.Count(83, 431, 151, 438, 1), 0);
  EXPECT_EQ(s.Count(83, 431, 151, 438, 4), 0);
  EXPECT_EQ(s.Tones(), (std::vector<std::pair<int, int>>{{100, 5}}));
}

struct MoveCase {
  const char* name;
  int right, left;         // presses, rights first
  int index;               // highlighted item afterwards
  std::vector<int> white;  // items left behind (white text); the others keep yellow
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class Highlight : public ::testing::TestWithParam<MoveCase> {};

TEST_P(Highlight, MovesWrapsAndBeeps) {
  const MoveCase& c = GetParam();
  Session s;
  s.Start(Script().Line("0").Right(c.right).Left(c.left));
  EXPECT_EQ(s.state.menuIndex, c.index);
  for (int i = 0; i < 8; ++i) {
    if (i == c.index) {
      ExpectItem(s, i, 11, 5);  // light cyan on magenta
    } else {
      ExpectItem(s, i, std::count(c.white.begin(), c.white.end(), i) ? 15 : 14, 1);
    }
  }
  std::vector<std::pair<int, int>> tones{{100, 5}};
  for (int i = 0; i < c.right + c.left; ++i) tones.emplace_back(500, 5);
  EXPECT_EQ(s.Tones(), tones);
}

INSTANTIATE_TEST_SUITE_P(Moves, Highlight,
                         ::testing::Values(
                             MoveCase{"LeftOnFirstGoesToLast", 0, 1, 7, {0}},
                             MoveCase{"RightOnLastGoesToFirst", 8, 0, 0, {1, 2, 3, 4, 5, 6, 7}},
                             MoveCase{"ThereAndBack", 3, 3, 0, {1, 2, 3}},
                             MoveCase{"TwoRight", 2, 0, 2, {0, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TwinCase {
  const char* name;
  std::function<void(Script&)> plain;
  std::function<void(Script&)> extended;
  std::function<void(const Session&)> check;
};

void PrintTo(const TwinCase& c, std::ostream* os) { *os << c.name; }

class Twins : public ::testing::TestWithParam<TwinCase> {};

// A plain key with the code of an extended key's scan code does exactly what the
// extended key does: same state, same picture.
TEST_P(Twins, PlainKeyActsLikeItsExtendedTwin) {
  const TwinCase& c = GetParam();
  Script plain = Script().Line("1").Then(Water());
  Script extended = plain;
  c.plain(plain);
  c.extended(extended);
  Session a, b;
  a.Start(plain);
  b.Start(extended);
  EXPECT_EQ(a.Picture(), b.Picture());
  EXPECT_EQ(a.state.menuIndex, b.state.menuIndex);
  EXPECT_EQ(a.state.absorber.unitsLabel, b.state.absorber.unitsLabel);
  c.check(a);
  c.check(b);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Twins,
    ::testing::Values(
        TwinCase{"TwoIsAltM", [](Script& s) { s.Type("2"); }, [](Script& s) { s.Alt('M'); },
                 [](const Session& s) {
                   EXPECT_EQ(s.state.absorber.unitsLabel, "[  mkm   ]");
                   EXPECT_EQ(s.Graph(264, 108, 19, 15), "[  mkm   ]   g/cm^3");
                 }},
        TwinCase{"MinusIsAltX", [](Script& s) { s.Type("-"); }, [](Script& s) { s.Alt('X'); },
                 [](const Session& s) { EXPECT_EQ(s.Console(56, 2, 18), "Einp Depth Mediuma"); }},
        TwinCase{"CapitalKIsLeft", [](Script& s) { s.Type("K"); }, [](Script& s) { s.Left(); },
                 [](const Session& s) { EXPECT_EQ(s.state.menuIndex, 7); }},
        TwinCase{"CapitalMIsRight", [](Script& s) { s.Type("M"); }, [](Script& s) { s.Right(); },
                 [](const Session& s) { EXPECT_EQ(s.state.menuIndex, 1); }},
        TwinCase{"CtrlSIsAltR", [](Script& s) { s.Ctrl('S'); }, [](Script& s) { s.Alt('R'); },
                 [](const Session& s) { EXPECT_EQ(s.Console(56, 2, 10), "Density-1:"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Panel 2 of the screen: columns 56..78, rows 2..8.
std::string Panel2(const Session& s, int row) { return s.Console(56, row + 1, 23); }

std::string Pad(std::string text) {
  text.resize(23, ' ');
  return text;
}

struct ProbeExpect {
  float ed, ro, rel;
};

// The probe's numbers for a fresh session with water, worked out by the physics.
ProbeExpect Probe(const CalcState& after, float e, float depth, int medium) {
  CalcState st = after;
  struct Quiet : Speaker {
    void Sound(int) override {}
    void NoSound() override {}
  } quiet;
  ProbeExpect p{};
  p.ed = ResidualEnergy(st, e, depth, medium, quiet);
  float sp = 0;
  Stopping(st, p.ed / st.aIon, medium, p.ro, sp, p.rel);
  if (!(p.ed > 0)) p.rel = 0;
  return p;
}

struct DepthCase {
  const char* name;
  const char* lines;  // typed after Alt+X
  float e, depth;     // what the probe must have computed with
  int medium;
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

class DepthProbe : public ::testing::TestWithParam<DepthCase> {};

TEST_P(DepthProbe, ShowsRangeEnergyAndRel) {
  const DepthCase& c = GetParam();
  Session s;
  const Outcome run = s.Start(Script().Line("2").Then(Water()).Then(Water()).Alt('X').Type(c.lines));
  ASSERT_TRUE(run.inputRanOut);
  const ProbeExpect p = Probe(s.state, c.e, c.depth, c.medium);
  EXPECT_EQ(Panel2(s, 3), Pad("Ro=" + num::FormatSci(p.ro, 12)));
  EXPECT_EQ(Panel2(s, 4), Pad("  [ mg/cm^2]"));
  EXPECT_EQ(Panel2(s, 5), Pad("Ed=" + num::FormatFixed(p.ed, 7, 2) + " MeV"));
  EXPECT_EQ(Panel2(s, 6), Pad("Rel=" + num::FormatSci(p.rel, 12)));
  EXPECT_EQ(Panel2(s, 7), Pad("    [MeV/mg/cm^2]"));
  EXPECT_EQ(s.ConsoleColor(58, 5), 10);
  // The probe changes neither the ion's energy nor a material.
  EXPECT_FLOAT_EQ(s.state.eInput, 50);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DepthProbe,
    ::testing::Values(DepthCase{"Passes", "50 100 1\n", 50, 100, 1},
                      DepthCase{"Stops", "50 100000 1\n", 50, 100000, 1},
                      DepthCase{"MediumAboveCountIsTheLast", "50 100 9\n", 50, 100, 2},
                      DepthCase{"MediumZeroAskedAgain", "50 100 0\n20 50 1\n", 20, 50, 1},
                      DepthCase{"MalformedAskedAgain", "50 abc 1\n20 50 1\n", 20, 50, 1},
                      DepthCase{"BeyondTheRangeFitAskedAgain", "40001 100 1\n20 50 1\n", 20, 50, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DepthProbe, StoppedIonShowsZeroEnergyAndRel) {
  Session s;
  s.Start(Script().Line("1").Then(Water()).Alt('X').Line("50 100000 1"));
  EXPECT_EQ(Panel2(s, 5), Pad("Ed=   0.00 MeV"));
  EXPECT_EQ(Panel2(s, 6), Pad("Rel= 0.000E+0000"));
}

struct CloseCase {
  const char* name;
  std::function<void(Script&)> close;
  bool runsItem;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class DepthProbeClose : public ::testing::TestWithParam<CloseCase> {};

TEST_P(DepthProbeClose, EnterRunsTheHighlightedItem) {
  const CloseCase& c = GetParam();
  Session s;
  Script script = Script().Line("1").Then(Water()).Alt('X').Line("50 100 1");
  c.close(script);
  const Outcome run = s.Start(script);
  ASSERT_TRUE(run.inputRanOut);
  if (c.runsItem) {
    EXPECT_EQ(Panel2(s, 1), Pad("Zion Aion:"));
  } else {
    EXPECT_EQ(Panel2(s, 1), Pad(""));
    EXPECT_EQ(Panel2(s, 6), Pad("Einput :  50.00"));
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, DepthProbeClose,
                         ::testing::Values(CloseCase{"Enter", [](Script& s) { s.Enter(); }, true},
                                           CloseCase{"Letter", [](Script& s) { s.Type("x"); }, false},
                                           CloseCase{"Blank", [](Script& s) { s.Type(" "); }, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DepthProbe, WithoutMaterialsDoesNothing) {
  Session s;
  const Outcome run = s.Start(Script().Line("0").Alt('X').Esc());
  EXPECT_TRUE(run.endedByEsc);
}

struct ChangeCase {
  int count;       // materials at start
  const char* typed;
  int defined;     // material the dialog defines
  int countAfter;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.count << " materials, typed " << c.typed; }

class ChangeMaterialTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangeMaterialTest, RedefinesOrAddsOneMaterial) {
  const ChangeCase& c = GetParam();
  Session s;
  Script script;
  script.Line(std::to_string(c.count));
  for (int i = 0; i < c.count; ++i) script.Then(Water());
  script.Right(3).Enter();  // Thickness: 7 for every material
  for (int i = 0; i < c.count; ++i) script.Line("7");
  script.Right(2).Enter().Line(c.typed).Then(Define({"1 10 20"})).Line("12345").Esc();
  const Outcome run = s.Start(script);
  ASSERT_TRUE(run.endedByEsc);
  EXPECT_EQ(s.state.materialCount, c.countAfter);
  for (int i = 1; i <= c.countAfter; ++i) {
    SCOPED_TRACE("material " + std::to_string(i));
    if (i == c.defined) {
      EXPECT_EQ(s.state.materials[i].label, "1-Ne;Solid");
      EXPECT_FLOAT_EQ(s.state.materials[i].density, 1.0f);
      EXPECT_FLOAT_EQ(s.state.absorber.thickness[i], 0);
    } else {
      EXPECT_EQ(s.state.materials[i].label, "2-H;1-O;Solid");
      EXPECT_FLOAT_EQ(s.state.materials[i].density, 1.31f);
      EXPECT_FLOAT_EQ(s.state.absorber.thickness[i], 7);
    }
  }
  // The arrangement is asked again afterwards.
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(s.state.absorber.order[k], std::min(k, static_cast<int>(c.countAfter)));
}

INSTANTIATE_TEST_SUITE_P(Numbers, ChangeMaterialTest,
                         ::testing::Values(ChangeCase{3, "9", 4, 4}, ChangeCase{5, "9", 5, 5},
                                           ChangeCase{3, "0", 1, 3}, ChangeCase{2, "2", 2, 2},
                                           ChangeCase{0, "1", 1, 1}, ChangeCase{2, "x\n1", 1, 2}));

}  // namespace
}  // namespace ravost::test
