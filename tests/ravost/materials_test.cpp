// The material definition dialog, the material list, the thickness and density table,
// and the arrangement.
#include <gtest/gtest.h>

#include <ostream>

#include <array>
#include <functional>

#include "harness.h"
#include "ravost/material_dialog.h"

namespace ravost::test {
namespace {

struct LabelCase {
  const char* name;
  std::vector<std::string> elements;
  const char* state;
  const char* label;
};

void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }

class Label : public ::testing::TestWithParam<LabelCase> {};

TEST_P(Label, BuiltFromTheElementLines) {
  const LabelCase& c = GetParam();
  Session s;
  const Outcome run = s.Start(Script().Line("1").Then(Define(c.elements, c.state)));
  ASSERT_TRUE(run.inputRanOut);
  const Material& m = s.state.materials[1];
  EXPECT_EQ(m.label, c.label);
  EXPECT_EQ(m.elementCount, static_cast<int>(std::min<std::size_t>(c.elements.size(), 5)));
  EXPECT_FLOAT_EQ(m.density, 1.31f);
  EXPECT_EQ(m.solid, std::string(c.label).ends_with("Gas") ? 0 : 1);
  // The list on the main screen; the thickness table covers what lies right of x 264.
  const std::string shown = ("1:" + m.label).substr(0, 32);
  EXPECT_EQ(s.Graph(8, 32, shown.size(), 10), shown);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, Label,
    ::testing::Values(
        LabelCase{"Water", {"2 1 1.008", "1 8 16"}, "n", "2-H;1-O;Solid"},
        LabelCase{"HalfRoundsUp", {"12.5 6 12"}, "n", "13-C;Solid"},
        LabelCase{"BelowHalfIsZero", {"0.4 8 16"}, "n", "0-O;Solid"},
        LabelCase{"HundredCutToTwo", {"100 1 1"}, "n", "10-H;Solid"},
        LabelCase{"FiveElementsCutTo33",
                  {"12 2 4", "34 10 20", "56 18 40", "78 36 84", "90 54 131"},
                  "n",
                  "12-He;34-Ne;56-Ar;78-Kr;90-Xe;Sol"},
        LabelCase{"ZAbove104IsXX", {"1 110 270"}, "n", "1-XX;Solid"},
        LabelCase{"Z104", {"1 104 261"}, "n", "1-El;Solid"},
        LabelCase{"YesIsGas", {"1 7 14"}, "yes", "1-N;Gas"},
        LabelCase{"CapitalYIsGas", {"1 7 14"}, "Y", "1-N;Gas"},
        LabelCase{"CapitalNIsSolid", {"1 7 14"}, "N", "1-N;Solid"},
        LabelCase{"EmptyReplyIsSolid", {"1 7 14"}, "", "1-N;Solid"},
        LabelCase{"LeadingBlankIsSolid", {"1 7 14"}, " y", "1-N;Solid"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DefineMaterial, CountSevenAsksForFive) {
  Session s;
  const Outcome run = s.Start(
      Script().Line("1").Line("7").Line("n").Type("1 1 1\n1 2 4\n1 3 7\n1 4 9\n1 5 11\n").Esc());
  ASSERT_TRUE(run.endedByEsc);
  EXPECT_EQ(s.state.materials[1].elementCount, 5);
  EXPECT_EQ(s.state.materials[1].label, "1-H;1-He;1-Li;1-Be;1-B;Solid");
}

TEST(Label, ElementLabelPiece) {
  EXPECT_EQ(ElementLabel(2, 1), " 2-H ;");
  EXPECT_EQ(ElementLabel(12.5f, 6), "13-C ;");
  EXPECT_EQ(ElementLabel(100, 26), "10-Fe;");
}

// The dialog on the screen, caught while it waits for the second element.
TEST(DefineMaterial, ScreenLayout) {
  Session s;
  s.Start(Script().Line("1").Line("2").Line("n").Line("2 1 1.008"));
  EXPECT_EQ(s.Console(2, 2, 37), "Number elements(1-5) in material-1:2 ");
  EXPECT_EQ(s.Console(2, 3, 39), "Gaseous state Y/N ?:n material-1 Solid ");
  EXPECT_EQ(s.Console(2, 4, 39), "Mass fraction,Z,A 1-element :2 1 1.008 ");
  EXPECT_EQ(s.Console(2, 5, 40), "Mass fraction,Z,A 2-element :" + std::string(11, ' '));
  EXPECT_EQ(s.ConsoleColor(2, 2), 14);
  const pc::CellGrid g = s.machine().Cells();
  EXPECT_EQ(g.at(0, 0).ch, U'\u250C');  // red frame one cell outside panel 1
  EXPECT_EQ(g.at(0, 0).fg, 4);
  EXPECT_EQ(g.at(53, 8).ch, U'\u2518');
}

struct BadLineCase {
  const char* name;
  const char* lines;  // the count and element lines, ending in a good definition
};

void PrintTo(const BadLineCase& c, std::ostream* os) { *os << c.name; }

class BadLines : public ::testing::TestWithParam<BadLineCase> {};

TEST_P(BadLines, AreAskedAgain) {
  Session s;
  const Outcome run = s.Start(Script().Line("1").Type(GetParam().lines).Esc());
  ASSERT_TRUE(run.endedByEsc);
  const Material& m = s.state.materials[1];
  EXPECT_EQ(m.label, "1-O;Solid");
  EXPECT_EQ(m.elementCount, 1);
  EXPECT_EQ(m.elements[1].z, 8);
  EXPECT_FLOAT_EQ(m.elements[1].a, 16);
  EXPECT_FLOAT_EQ(m.elements[1].proportion, 1);
  EXPECT_GT(m.meanExcitation, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BadLines,
    ::testing::Values(BadLineCase{"CountWord", "x\n1\nn\n1 8 16\n"},
                      BadLineCase{"CountZero", "0\n1\nn\n1 8 16\n"},
                      BadLineCase{"CountNegative", "-1\n1\nn\n1 8 16\n"},
                      BadLineCase{"CountBeyond16Bits", "40000\n1\nn\n1 8 16\n"},
                      BadLineCase{"ElementLetters", "1\nn\n1 x 16\n1 8 16\n"},
                      BadLineCase{"ElementZZero", "1\nn\n1 0 16\n1 8 16\n"},
                      BadLineCase{"ElementZBeyond16Bits", "1\nn\n1 40000 16\n1 8 16\n"},
                      BadLineCase{"ElementZReal", "1\nn\n1 8.5 16\n1 8 16\n"},
                      BadLineCase{"ProportionZero", "1\nn\n0 8 16\n1 8 16\n"},
                      BadLineCase{"ProportionNegative", "1\nn\n-2 8 16\n1 8 16\n"},
                      BadLineCase{"MassZero", "1\nn\n1 8 0\n1 8 16\n"},
                      BadLineCase{"MassNegative", "1\nn\n1 8 -16\n1 8 16\n"},
                      BadLineCase{"ProportionBeyondSingle", "1\nn\n1e39 8 16\n1 8 16\n"},
                      BadLineCase{"MassBelowSingle", "1\nn\n1 8 1e-50\n1 8 16\n"},
                      BadLineCase{"MassBelowOne", "1\nn\n1 8 0.5\n1 8 16\n"},
                      BadLineCase{"MassAbove500", "1\nn\n1 8 500.5\n1 8 16\n"},
                      BadLineCase{"MassHuge", "1\nn\n1 8 1e38\n1 8 16\n"},
                      BadLineCase{"ValuesOnTwoLines", "1\nn\n1 8\n16\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ArrangeCase {
  const char* name;
  int count;
  std::function<void(Script&)> keys;
  std::array<int, 5> order;
  const char* panel;  // the digits of the arrangement line
};

void PrintTo(const ArrangeCase& c, std::ostream* os) { *os << c.name; }

class Arrangement : public ::testing::TestWithParam<ArrangeCase> {};

TEST_P(Arrangement, KeysGiveTheOrder) {
  const ArrangeCase& c = GetParam();
  Session s;
  Script script;
  script.Line(std::to_string(c.count));
  for (int i = 0; i < c.count; ++i) script.Then(Water());
  script.Right(4).Enter();
  c.keys(script);
  const Outcome run = s.Start(script);
  ASSERT_TRUE(run.inputRanOut);
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(s.state.absorber.order[k], c.order[k - 1]) << "position " << k;
  EXPECT_EQ(s.Graph(8, 439, 23, 10), "Material's arrangment  ");
  EXPECT_EQ(s.Graph(32, 447, std::string(c.panel).size() + 1, 15), std::string(c.panel) + " ");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Arrangement,
    ::testing::Values(
        ArrangeCase{"Adjacent", 3, [](Script& s) { s.Line("312"); }, {3, 1, 2, 0, 0}, "312"},
        ArrangeCase{"AboveCountIsCount", 2, [](Script& s) { s.Line("9"); }, {2, 0, 0, 0, 0}, "20"},
        ArrangeCase{"BlankDropped", 3, [](Script& s) { s.Line("2 1"); }, {2, 1, 0, 0, 0}, "210"},
        ArrangeCase{"LetterEmpties", 3, [](Script& s) { s.Line("2x1"); }, {2, 0, 1, 0, 0}, "201"},
        ArrangeCase{"EnterAlone", 3, [](Script& s) { s.Enter(); }, {0, 0, 0, 0, 0}, "000"},
        ArrangeCase{"ExtendedKeyFillsTwo", 3, [](Script& s) { s.Right().Line("12"); }, {0, 0, 1, 2, 0}, "001"},
        ArrangeCase{"BackspaceIsAKey", 3, [](Script& s) { s.Line("1\b2"); }, {1, 0, 2, 0, 0}, "102"},
        ArrangeCase{"ZeroDigit", 3, [](Script& s) { s.Line("0123"); }, {0, 1, 2, 3, 0}, "012"},
        ArrangeCase{"KeysAfterTheTenthIgnored", 5, [](Script& s) { s.Line("123451234599"); },
                    {1, 2, 3, 4, 5}, "12345"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Arrangement, KeysAfterTheTenthAreNotEchoed) {
  Session s;
  s.Start(Script().Line("1").Then(Water()).Right(4).Enter().Type("123456789012345"));
  EXPECT_EQ(s.Console(56, 2, 23), "Material's Arrangment ?");
  EXPECT_EQ(s.Console(56, 3, 23), "1234567890" + std::string(13, ' '));
}

struct ThicknessCase {
  const char* typed;
  const char* shown;
};

void PrintTo(const ThicknessCase& c, std::ostream* os) { *os << "typed " << c.typed; }

class ThicknessPanel : public ::testing::TestWithParam<ThicknessCase> {};

TEST_P(ThicknessPanel, ShowsTheThicknessCutToTenCharacters) {
  Session s;
  s.Start(Script().Line("1").Then(Water()).Right(3).Enter().Line(GetParam().typed));
  EXPECT_EQ(s.Graph(265, 16, 18, 4), "Thickness  Density");
  EXPECT_EQ(s.Graph(265, 31, 19, 10), GetParam().shown);
  EXPECT_EQ(s.Graph(264, 108, 19, 15), "[ mg/cm^2]   g/cm^3");
}

INSTANTIATE_TEST_SUITE_P(Values, ThicknessPanel,
                         ::testing::Values(ThicknessCase{"0", "1:   0.00000  1.310"},
                                           ThicknessCase{"20000", "1:20000.0000  1.310"},
                                           ThicknessCase{"-5\n5", "1:   5.00000  1.310"},
                                           ThicknessCase{"0.123456", "1:   0.12346  1.310"},
                                           ThicknessCase{"abc\n7", "1:   7.00000  1.310"}));

struct MaxCase {
  const char* lines;
  float max;
};

void PrintTo(const MaxCase& c, std::ostream* os) { *os << "lines " << c.lines; }

class MaxThickness : public ::testing::TestWithParam<MaxCase> {};

TEST_P(MaxThickness, IsTheLargestOrOne) {
  Session s;
  s.Start(Script().Line("3").Then(Water()).Then(Water()).Then(Water()).Right(3).Enter().Type(
      GetParam().lines));
  EXPECT_FLOAT_EQ(s.state.absorber.maxThickness, GetParam().max);
}

INSTANTIATE_TEST_SUITE_P(Values, MaxThickness,
                         ::testing::Values(MaxCase{"0\n0\n0\n", 1}, MaxCase{"5\n20\n3\n", 20},
                                           MaxCase{"-5\n0\n-1\n", 1}, MaxCase{"0.5\n0\n0\n", 0.5f}));

TEST(AskDensity, RefusesZeroAndBelow) {
  Session s;
  s.Start(Script().Line("2").Then(Water()).Then(Water()).Alt('R').Line("0").Line("-1").Line("x").Line(
      "2.5").Line("0.001"));
  EXPECT_FLOAT_EQ(s.state.materials[1].density, 2.5f);
  EXPECT_FLOAT_EQ(s.state.materials[2].density, 0.001f);
  EXPECT_EQ(s.Graph(265, 31, 19, 10), "1:   0.00000  2.500");
  EXPECT_EQ(s.Graph(265, 47, 19, 10), "2:   0.00000  0.001");
  // Thicknesses are not converted when a density changes.
  EXPECT_EQ(s.state.absorber.thickness[1], 0);
}

}  // namespace
}  // namespace ravost::test
