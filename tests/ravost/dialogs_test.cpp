// The ion, energy and omega dialogs and the switch of the thickness unit.
#include <gtest/gtest.h>

#include <ostream>

#include "harness.h"

namespace ravost::test {
namespace {

std::string Panel2(const Session& s, int row) { return s.Console(56, row + 1, 23); }
std::string Pad(std::string text) {
  text.resize(23, ' ');
  return text;
}

struct IonCase {
  const char* name;
  const char* lines;
};

void PrintTo(const IonCase& c, std::ostream* os) { *os << c.name; }

class AskIonTest : public ::testing::TestWithParam<IonCase> {};

// Enter on "   Ion   " right after the start: each script ends with a line that sets
// carbon 12; refused lines before it leave the ion alone.
TEST_P(AskIonTest, SetsTheIonAfterRefusingBadLines) {
  Session s;
  const Outcome run = s.Start(Script().Line("1").Then(Water()).Enter().Type(GetParam().lines));
  ASSERT_TRUE(run.inputRanOut);
  EXPECT_EQ(s.state.zIon, 6);
  EXPECT_EQ(s.state.aIon, 12);
  EXPECT_EQ(s.state.ionName, "C-12");
  EXPECT_FLOAT_EQ(s.state.zIonSquared, 36);
  // The item ends with the beep of MarkMenuItem; the band shows the new ion.
  EXPECT_EQ(s.Tones().back(), (std::pair<int, int>{100, 5}));
  EXPECT_EQ(s.Graph(1, 247, 11, 15), "C-12   --->");
  EXPECT_EQ(Panel2(s, 1), Pad(""));
  EXPECT_EQ(Panel2(s, 6), Pad("Einput :  50.00"));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, AskIonTest,
    ::testing::Values(IonCase{"OneLine", "6 12\n"}, IonCase{"TwoLines", "6\n12\n"},
                      IonCase{"RestIgnored", "6 12 more\n"}, IonCase{"Letters", "x 4\n6 12\n"},
                      IonCase{"ZeroZ", "0 4\n6 12\n"}, IonCase{"ZAbove105", "106 4\n6 12\n"},
                      IonCase{"ZeroA", "6 0\n6 12\n"}, IonCase{"NegativeA", "6 -4\n6 12\n"},
                      IonCase{"Real", "6.0 12\n6 12\n"}, IonCase{"TooBig", "6 40000\n6 12\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AskIon, Z105IsTheLastSymbol) {
  Session s;
  s.Start(Script().Line("0").Enter().Line("105 260").Esc());
  EXPECT_EQ(s.state.ionName, "XX-260");
}

class AskIonRow : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(AskIonRow, PromptRowFollowsTheMaterialCount) {
  const auto [count, row] = GetParam();
  Session s;
  Script script;
  script.Line(std::to_string(count));
  for (int i = 0; i < count; ++i) script.Then(Water());
  script.Enter();
  s.Start(script);
  EXPECT_EQ(Panel2(s, row), Pad("Zion Aion:"));
}

INSTANTIATE_TEST_SUITE_P(Counts, AskIonRow,
                         ::testing::Values(std::pair{0, 1}, std::pair{1, 1}, std::pair{3, 3},
                                           std::pair{5, 5}));

TEST(AskEnergy, TypedValueStaysYellowUntilTheNextRedraw) {
  Session s;
  s.Start(Script().Line("1").Then(Water()).Right().Enter().Line("100"));
  EXPECT_FLOAT_EQ(s.state.eInput, 100);
  EXPECT_EQ(Panel2(s, 6), Pad("Einput :100"));
  EXPECT_EQ(s.ConsoleColor(56, 7), 15);  // the label, from the prompt
  EXPECT_EQ(s.ConsoleColor(64, 7), 14);  // the typed value
  EXPECT_EQ(s.Graph(1, 263, 10, 15), "100.00 MeV");
  EXPECT_EQ(s.Tones().back(), (std::pair<int, int>{100, 5}));

  // The next dialog that redraws panel 2 writes it in the fixed form.
  Session t;
  t.Start(Script().Line("1").Then(Water()).Right().Enter().Line("abc").Line("100").Left(2).Enter().Line(
      "250"));
  EXPECT_FLOAT_EQ(t.state.eInput, 100);
  EXPECT_EQ(Panel2(t, 6), Pad("Einput : 100.00"));
  EXPECT_EQ(t.ConsoleColor(65, 7), 15);
}

// No energy is below zero: a negative one is asked again; 0 (the ion at rest) stays.
TEST(AskEnergy, NegativeEnergiesAreAskedAgain) {
  Session s;
  s.Start(Script().Line("0").Right().Enter().Line("-5").Line("-1e30").Line("5"));
  EXPECT_FLOAT_EQ(s.state.eInput, 5);
  EXPECT_EQ(s.Graph(1, 263, 8, 15), "5.00 MeV");
  Session t;
  t.Start(Script().Line("0").Right().Enter().Line("-0.001").Line("0"));
  EXPECT_FLOAT_EQ(t.state.eInput, 0);
}

// A layer cannot give energy back: negative thicknesses are asked again, 0 is kept.
TEST(AskThickness, NegativeThicknessesAreAskedAgain) {
  Session s;
  s.Start(Script().Line("2").Then(Water()).Then(Water()).Right(3).Enter().Line("-2").Line("0").Line(
      "-1e-3").Line("7"));
  EXPECT_FLOAT_EQ(s.state.absorber.thickness[1], 0);
  EXPECT_FLOAT_EQ(s.state.absorber.thickness[2], 7);
}

// The range fit holds up to 10 GeV per nucleon: He-4 may have 40000 MeV, not more,
// and an ion change that would put the energy beyond it is refused as well.
TEST(AskEnergy, EnergiesBeyondTheRangeFitAreAskedAgain) {
  Session s;
  s.Start(Script().Line("0").Right().Enter().Line("40001").Line("1e30").Line("40000"));
  EXPECT_FLOAT_EQ(s.state.eInput, 40000);

  Session t;
  t.Start(Script().Line("0").Right().Enter().Line("40000").Left().Enter().Line("1 1").Line("1 4").Esc());
  EXPECT_EQ(t.state.ionName, "H-4");
}

TEST(AskOmega, ReadsOmegaWithoutABeep) {
  Session s;
  const Outcome run =
      s.Start(Script().Line("0").Left().Enter().Line("1e").Line("0").Line("-250").Line("500").Esc());
  ASSERT_TRUE(run.endedByEsc);
  EXPECT_FLOAT_EQ(s.state.omega, 500);
  // Start beep, the move, nothing after the dialog.
  EXPECT_EQ(s.Tones(), (std::vector<std::pair<int, int>>{{100, 5}, {500, 5}}));
  EXPECT_EQ(Panel2(s, 1), Pad(""));
}

// Thickness 100 mg/cm^2 and density 2 g/cm^3: 500 micrometres, and back.
TEST(ToggleUnits, ThereAndBack) {
  Session s;
  Script script = Script().Line("2").Then(Water()).Then(Water());
  script.Right(3).Enter().Line("100").Line("0.3");
  script.Ctrl('S').Line("2").Line("0.7");
  Session mkm;
  mkm.Start(Script(script).Alt('M'));
  EXPECT_TRUE(mkm.state.absorber.unitsMicrometre);
  EXPECT_EQ(mkm.state.absorber.unitsLabel, "[  mkm   ]");
  EXPECT_FLOAT_EQ(mkm.state.absorber.thickness[1], 500);
  EXPECT_NEAR(mkm.state.absorber.thickness[2], 0.3 * 10 / 0.7, 1e-5);
  EXPECT_EQ(mkm.Graph(265, 31, 19, 10), "1: 500.00000  2.000");
  EXPECT_EQ(mkm.Graph(264, 108, 19, 15), "[  mkm   ]   g/cm^3");

  s.Start(Script(script).Alt('M').Type("2"));
  EXPECT_FALSE(s.state.absorber.unitsMicrometre);
  EXPECT_EQ(s.state.absorber.unitsLabel, "[ mg/cm^2]");
  EXPECT_NEAR(s.state.absorber.thickness[1], 100, 1e-4);
  EXPECT_NEAR(s.state.absorber.thickness[2], 0.3, 1e-6);
  EXPECT_EQ(s.Graph(265, 31, 19, 10), "1: 100.00000  2.000");
  EXPECT_EQ(s.Graph(264, 108, 19, 15), "[ mg/cm^2]   g/cm^3");
}

TEST(ToggleUnits, WithoutMaterialsOnlyTheUnitChanges) {
  Session s;
  s.Start(Script().Line("0").Alt('M'));
  EXPECT_TRUE(s.state.absorber.unitsMicrometre);
  EXPECT_EQ(s.state.absorber.unitsLabel, "[  mkm   ]");
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(s.state.absorber.thickness[k], 0);
}

}  // namespace
}  // namespace ravost::test
