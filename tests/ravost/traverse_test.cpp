// The traverse band and the traverse of the absorber stack, on the 640 x 480 screen:
// He-4 at 50 MeV gives a label 88 pixels wide and an energy text 40 wide, so the first
// bar starts at x 108; the bars stand between y 206 and 343, the arrow at y 250.
#include <gtest/gtest.h>

#include <cmath>

#include "harness.h"
#include "ravost/residual.h"
#include "ravost/stopping.h"
#include "ravost/traverse.h"

namespace ravost::test {
namespace {

struct Quiet : Speaker {
  void Sound(int) override {}
  void NoSound() override {}
};

float Residual(const CalcState& st, float e, float t, int m) {
  Quiet q;
  return ResidualEnergy(st, e, t, m, q);
}

float Range(const CalcState& st, float e, int m) {
  float r = 0, sp = 0, rel = 0;
  Stopping(st, e / st.aIon, m, r, sp, rel);
  return r;
}

// n materials, the given thickness lines, then " Travers ".
Script Stack(const std::vector<Script>& materials, const std::string& thicknesses) {
  Script s;
  s.Line(std::to_string(materials.size()));
  for (const Script& m : materials) s.Then(m);
  s.Right(3).Enter().Type(thicknesses);
  return s;
}

TEST(TraversePanel, FixedTexts) {
  Session s;
  s.Start(Script().Line("0"));
  EXPECT_EQ(s.Graph(1, 247, 11, 15), "He-4   --->");
  EXPECT_EQ(s.Graph(1, 263, 9, 15), "50.00 MeV");
  EXPECT_EQ(s.Graph(1, 343, 11, 9), "E res [Mev]");
  EXPECT_EQ(s.Graph(1, 198, 11, 9), "E loss[Mev]");
}

TEST(Traverse, EnergyText) {
  EXPECT_EQ(EnergyText(120), "120.00");
  EXPECT_EQ(EnergyText(0.5f), "0.50");
  EXPECT_EQ(EnergyText(12345.678f), "12345.68");
}

TEST(Traverse, AllThicknessesZeroPassWithoutLoss) {
  Session s;
  const Outcome run = s.Start(Stack({Water(), Water(), Water()}, "0\n0\n0\n").Left().Enter());
  ASSERT_TRUE(run.inputRanOut);
  EXPECT_FLOAT_EQ(s.state.eInput, 50);
  EXPECT_FLOAT_EQ(s.state.absorber.maxThickness, 1);
  // Bars at x 108, 149 and 190, one thickness pixel plus one each.
  const int lefts[] = {108, 149, 190};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("layer " + std::to_string(i + 1));
    const int x = lefts[i];
    EXPECT_EQ(s.Pixel(x, 230), 2);
    EXPECT_EQ(s.Pixel(x + 1, 230), 2);
    EXPECT_EQ(s.Pixel(x + 2, 230), 0);
    EXPECT_EQ(s.Graph(x, 214, 1, 15), std::string(1, static_cast<char>('1' + i)));
    EXPECT_EQ(s.Graph(x, 198, 4, 15), "0.00");
    EXPECT_EQ(s.Graph(x + 3, 345 - 8 * i, 5, 15), "50.00");
  }
  EXPECT_EQ(s.Graph(231, 247, 1, 15), ">");
  EXPECT_EQ(s.Console(56, 7, 15), "Einput :  50.00");
}

TEST(Traverse, StopInTheSecondOfThreeLayers) {
  Session s;
  const Outcome run = s.Start(Stack({Water(), Water(), Water()}, "100\n300\n100\n").Left().Enter());
  ASSERT_TRUE(run.inputRanOut);
  const float e1 = Residual(s.state, 50, 100, 1);
  ASSERT_GT(e1, 0);
  EXPECT_EQ(s.state.eInput, 0);
  // Layer 1: x 108..130 with the arrow through it and E res below.
  EXPECT_EQ(s.Pixel(120, 240), 2);
  EXPECT_EQ(s.Graph(132, 345, EnergyText(e1).size(), 15), EnergyText(e1));
  EXPECT_EQ(s.Graph(108, 198, EnergyText(50 - e1).size(), 15), EnergyText(50 - e1));
  EXPECT_EQ(s.Graph(119, 214, 1, 15), "1");
  // Layer 2: x 170..233; the path in black up to the stop depth, a thick mark there.
  EXPECT_EQ(s.Graph(201, 214, 1, 15), "2");
  EXPECT_EQ(s.Graph(235, 336, 9, 4), "Stop in 2");
  EXPECT_EQ(s.Graph(170, 198, EnergyText(e1).size(), 15), EnergyText(e1));
  const int p = 170 + static_cast<int>(std::lround(311.0 / 1500.0 * Range(s.state, e1, 2)));
  ASSERT_LT(p + 3, 233);
  for (int y = 247; y <= 255; ++y) EXPECT_EQ(s.Pixel(p, y), 0) << "mark at y " << y;
  EXPECT_EQ(s.Pixel(p + 3, 240), 2);
  // Nothing at the third position.
  EXPECT_EQ(s.Count(240, 198, 639, 351, 2), 0);
  EXPECT_EQ(s.Console(56, 7, 15), "Einput :   0.00");
}

// Position 1 holds material 3, a gas: the bar is dotted, the path and the mark red,
// and the stop depth comes from material 3.
TEST(Traverse, PositionOneHoldingMaterialThree) {
  Session s;
  Script script = Stack({Water(), Water(), Define({"2 7 14"}, "y")}, "10\n10\n1000\n");
  script.Right().Enter().Line("312").Left(2).Enter();
  const Outcome run = s.Start(script);
  ASSERT_TRUE(run.inputRanOut);
  EXPECT_EQ(s.state.eInput, 0);
  EXPECT_EQ(s.Graph(139, 214, 1, 15), "3");
  EXPECT_EQ(s.Graph(173, 344, 9, 4), "Stop in 3");
  const int p = 108 + static_cast<int>(std::lround(311.0 / 5000.0 * Range(s.state, 50, 3)));
  for (int y = 247; y <= 255; ++y) EXPECT_EQ(s.Pixel(p, y), 4) << "mark at y " << y;
  const int green = s.Count(108, 226, 171, 343, 2);
  EXPECT_GT(green, 0);
  EXPECT_LT(green, 64 * 118);  // close dots, not solid
  EXPECT_EQ(s.Count(180, 198, 639, 351, 2), 0);
}

TEST(Traverse, SkipsEmptyPositions) {
  Session s;
  Script script = Stack({Water(), Water(), Water()}, "10\n10\n10\n");
  script.Right().Enter().Line("2x1").Left(2).Enter();
  ASSERT_TRUE(s.Start(script).inputRanOut);
  const float e1 = Residual(s.state, 50, 10, 2);
  EXPECT_FLOAT_EQ(s.state.eInput, Residual(s.state, e1, 10, 1));
  // Bars at x 108..171 (material 2) and, after the empty position, 211..274 (material 1).
  EXPECT_EQ(s.Graph(139, 214, 1, 15), "2");
  EXPECT_EQ(s.Graph(242, 214, 1, 15), "1");
  EXPECT_EQ(s.Pixel(190, 300), 0);
  EXPECT_EQ(s.Pixel(240, 300), 2);
  EXPECT_EQ(s.Count(300, 198, 639, 351, 2), 0);
}

TEST(Traverse, SecondRunStartsFromTheEnergyLeft) {
  Session s;
  const Outcome run = s.Start(Stack({Water()}, "50\n").Left().Enter().Enter());
  ASSERT_TRUE(run.inputRanOut);
  const float e1 = Residual(s.state, 50, 50, 1);
  const float e2 = Residual(s.state, e1, 50, 1);
  ASSERT_GT(e2, 0);
  EXPECT_FLOAT_EQ(s.state.eInput, e2);
  EXPECT_EQ(s.Graph(1, 263, EnergyText(e1).size() + 4, 15), EnergyText(e1) + " MeV");
}

TEST(Traverse, WithoutMaterialsOnlyBeeps) {
  Session s;
  const Outcome run = s.Start(Script().Line("0").Right(2).Enter());
  ASSERT_TRUE(run.inputRanOut);
  EXPECT_FLOAT_EQ(s.state.eInput, 50);
  EXPECT_EQ(s.Tones().back(), (std::pair<int, int>{100, 5}));
  EXPECT_EQ(s.Count(0, 198, 639, 351, 2), 0);
}

}  // namespace
}  // namespace ravost::test
