#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ravost/residual.h"
#include "test_materials.h"

namespace ravost {
namespace {

using testing::DefineWater;
using testing::SetIon;
using testing::StoppingAt;

// Records what the search asks of the speaker: a frequency, or 0 for silence.
class RecordingSpeaker : public Speaker {
 public:
  void Sound(int hz) override { calls.push_back(hz); }
  void NoSound() override { calls.push_back(0); }
  std::vector<int> calls;
};

constexpr double kEps = 0x1p-24;

struct RootCase {
  const char* name;
  double (*f)(float);
  float a;
  float b;
  double root;
  int maxCalls;
};

class FindRootTest : public ::testing::TestWithParam<RootCase> {};

TEST_P(FindRootTest, FindsTheKnownRoot) {
  const RootCase& c = GetParam();
  int calls = 0;
  const float x = FindRoot(c.a, c.b, [&](float v) { ++calls; return c.f(v); }, 1e-10);
  EXPECT_NEAR(x, c.root, 4 * kEps * std::fabs(c.root) + 1e-10) << c.name;
  EXPECT_LE(calls, c.maxCalls) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Functions, FindRootTest,
    ::testing::Values(
        RootCase{"sqrt2", [](float x) { return double(x) * x - 2; }, 0, 2, std::sqrt(2.0), 20},
        RootCase{"cubic", [](float x) { return (double(x) * x - 2) * x - 5; }, 2, 3,
                 2.0945514815423265, 20},
        RootCase{"cos", [](float x) { return std::cos(double(x)) - x; }, 1, 0,
                 0.7390851332151607, 20},
        // Ends given high first, as the residual-energy search does.
        RootCase{"reversed", [](float x) { return std::exp(double(x)) - 10; }, 5, -5,
                 std::log(10.0), 30},
        RootCase{"root at an end", [](float x) { return double(x) - 3; }, 3, 5, 3.0, 3},
        // A triple root: interpolation crawls, bisection has to carry the search.
        RootCase{"triple root", [](float x) { return std::pow(double(x) - 0.7, 3); }, 0, 1,
                 0.7, 200},
        // A jump from -1e-6 to 1e6: every interpolated point lands next to the low end, so
        // only bisection gets anywhere near the sign change at 0.3.
        RootCase{"lopsided jump", [](float x) { return x < 0.3f ? -1e-6 : 1e6; }, 0, 1, 0.3, 200}),
    [](const ::testing::TestParamInfo<RootCase>& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

class WaterLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    DefineWater(state, 1);
    SetIon(state, 1, 1);
  }
  CalcState state;
  RecordingSpeaker speaker;
};

struct LayerCase {
  float thickness;  // mg/cm^2
  double expected;  // MeV
  double tolerance;
  bool bracketed;   // the tone sounded
};

class WaterResidual : public ::testing::TestWithParam<LayerCase> {};

TEST_P(WaterResidual, ProtonsAtTenMeV) {
  const LayerCase& c = GetParam();
  CalcState state;
  DefineWater(state, 1);
  SetIon(state, 1, 1);
  RecordingSpeaker speaker;
  EXPECT_NEAR(ResidualEnergy(state, 10.0f, c.thickness, 1, speaker), c.expected, c.tolerance);
  if (c.bracketed) {
    EXPECT_EQ(speaker.calls, (std::vector<int>{100, 0}));
  } else {
    EXPECT_TRUE(speaker.calls.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Thicknesses, WaterResidual,
                         ::testing::Values(LayerCase{100, 3.88, 0.005, true},
                                           LayerCase{120, 1.05, 0.005, true},
                                           LayerCase{130, 0, 0, false},
                                           // Too thin for the bracketing steps: unchanged.
                                           LayerCase{0.1f, 10, 0, true},
                                           LayerCase{0, 10, 0, true}));

TEST_F(WaterLayer, NoEnergyStopsAtOnceWithoutATone) {
  for (float e : {0.0f, -5.0f}) EXPECT_EQ(ResidualEnergy(state, e, 10, 1, speaker), 0.0f);
  EXPECT_TRUE(speaker.calls.empty());
}

TEST_F(WaterLayer, ThicknessEqualToTheRangeStopsAndJustBelowItLetsALittleThrough) {
  const float range = StoppingAt(state, 10.0f, 1).range;
  EXPECT_EQ(ResidualEnergy(state, 10.0f, range, 1, speaker), 0.0f);
  const float e = ResidualEnergy(state, 10.0f, std::nextafter(range, 0.0f), 1, speaker);
  EXPECT_GT(e, 0.0f);
  EXPECT_LT(e, 0.01f);
}

TEST_F(WaterLayer, TheResidualEnergyHasTheRemainingRange) {
  for (auto [z, a, e, t] : {std::tuple{1, 1, 10.0f, 50.0f}, {2, 4, 80.0f, 120.0f},
                            {6, 12, 600.0f, 300.0f}, {92, 238, 2000.0f, 10.0f},
                            {8, 16, 48.0f, 0.5f}}) {
    SetIon(state, z, a);
    const float r0 = StoppingAt(state, e / a, 1).range;
    const float res = ResidualEnergy(state, e, t, 1, speaker);
    ASSERT_GT(res, 0.0f) << "Z " << z;
    ASSERT_LT(res, e) << "Z " << z;
    EXPECT_NEAR(StoppingAt(state, res / a, 1).range, r0 - t, 1e-5 * r0) << "Z " << z;
  }
}

TEST_F(WaterLayer, SameLayerInMicrometresGivesTheSameEnergy) {
  state.materials[1].density = 2.5f;
  for (auto [z, a, e, mg] : {std::tuple{1, 1, 10.0f, 50.0f}, {2, 4, 40.0f, 20.0f},
                             {18, 40, 1000.0f, 25.0f}}) {
    SetIon(state, z, a);
    state.absorber.unitsMicrometre = false;
    const float inMg = ResidualEnergy(state, e, mg, 1, speaker);
    state.absorber.unitsMicrometre = true;
    const float inUm = ResidualEnergy(state, e, mg / (0.1f * 2.5f), 1, speaker);
    ASSERT_GT(inMg, 0.0f);
    EXPECT_NEAR(inUm, inMg, 1e-5 * inMg) << "Z " << z;
  }
}

TEST_F(WaterLayer, UnknownMaterialStopsTheIon) {
  EXPECT_EQ(ResidualEnergy(state, 10.0f, 1.0f, 0, speaker), 0.0f);
  EXPECT_EQ(ResidualEnergy(state, 10.0f, 1.0f, 6, speaker), 0.0f);
}

}  // namespace
}  // namespace ravost
