#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ravost/stopping.h"
#include "test_materials.h"

namespace ravost {
namespace {

using testing::DefineMaterial;
using testing::DefineWater;
using testing::Result;
using testing::SetIon;
using testing::StoppingAt;

TEST(PrepareMaterial, Water) {
  CalcState state;
  DefineWater(state, 1);
  const Material& w = state.materials[1];
  EXPECT_EQ(w.elements[1].excitationEnergy, 17.1f);
  EXPECT_EQ(w.elements[2].excitationEnergy, 105.5f);
  EXPECT_NEAR(w.elements[1].massFraction, 0.112, 0.0005);
  EXPECT_NEAR(w.elements[2].massFraction, 0.888, 0.0005);
  EXPECT_NEAR(w.elements[1].massFraction + w.elements[2].massFraction, 1.0, 1e-6);
  EXPECT_NEAR(w.aOverZ, 1.80, 0.005);
  EXPECT_NEAR(w.meanExcitation, 73.3, 0.05);
  EXPECT_NEAR(w.meanExcitationPow, 14.6, 0.05);
  EXPECT_NEAR(w.meanExcitationPow, std::pow(double(w.meanExcitation), 0.625), 1e-4);
  const double lnI = std::log(double(w.meanExcitation));
  EXPECT_EQ(w.lnIPower[0], 1.0f);
  for (int q = 1; q <= 3; ++q)
    EXPECT_NEAR(w.lnIPower[q], std::pow(lnI, q), 1e-5 * std::pow(lnI, q)) << "q " << q;
}

TEST(PrepareMaterial, GaseousStateTakesTheGasValues) {
  CalcState state;
  DefineMaterial(state, 1, {{2, 1, 1.008f}, {1, 8, 16}}, /*gaseous=*/true);
  EXPECT_EQ(state.materials[1].elements[1].excitationEnergy, 19.0f);
  EXPECT_EQ(state.materials[1].elements[2].excitationEnergy, 99.0f);
}

TEST(PrepareMaterial, SingleElement) {
  CalcState state;
  DefineMaterial(state, 1, {{3.5f, 26, 55.85f}});
  const Material& fe = state.materials[1];
  EXPECT_EQ(fe.elements[1].massFraction, 1.0f);
  EXPECT_FLOAT_EQ(fe.aOverZ, 55.85f / 26.0f);
  EXPECT_NEAR(fe.meanExcitation, 368.7f, 368.7f * 1e-6);
}

TEST(PrepareMaterial, RedefinitionWithFewerElementsUsesOnlyTheNewOnes) {
  CalcState state;
  DefineMaterial(state, 1, {{1, 82, 207.2f}, {2, 1, 1.008f}, {5, 8, 16}});
  DefineMaterial(state, 1, {{1, 6, 12}});
  CalcState fresh;
  DefineMaterial(fresh, 1, {{1, 6, 12}});
  EXPECT_EQ(state.materials[1].aOverZ, fresh.materials[1].aOverZ);
  EXPECT_EQ(state.materials[1].meanExcitation, fresh.materials[1].meanExcitation);
  EXPECT_EQ(state.materials[1].lnIPower, fresh.materials[1].lnIPower);
  for (int z : {1, 2, 92}) {
    SetIon(state, z, 2 * z);
    SetIon(fresh, z, 2 * z);
    for (float e : {0.05f, 0.3f, 2.0f, 20.0f, 500.0f}) {
      const Result a = StoppingAt(state, e, 1);
      const Result b = StoppingAt(fresh, e, 1);
      EXPECT_EQ(a.range, b.range) << "Z " << z << " E " << e;
      EXPECT_EQ(a.stopping, b.stopping) << "Z " << z << " E " << e;
      EXPECT_EQ(a.rel, b.rel) << "Z " << z << " E " << e;
    }
  }
}

// Material W (water, solid, density 1), omega 250 eV, mg/cm^2; values to the digits shown,
// each with half a unit of its last digit as tolerance.
struct WaterCase {
  int z;
  int a;
  float e;  // MeV/u
  double range, rangeTol;
  double stopping, stoppingTol;
  double rel, relTol;
};

class WaterTable : public ::testing::TestWithParam<WaterCase> {};

TEST_P(WaterTable, RangeStoppingAndRel) {
  const WaterCase& c = GetParam();
  CalcState state;
  DefineWater(state, 1);
  SetIon(state, c.z, c.a);
  const Result r = StoppingAt(state, c.e, 1);
  EXPECT_NEAR(r.range, c.range, c.rangeTol);
  EXPECT_NEAR(r.stopping, c.stopping, c.stoppingTol);
  EXPECT_NEAR(r.rel, c.rel, c.relTol);
}

INSTANTIATE_TEST_SUITE_P(
    Ions, WaterTable,
    ::testing::Values(WaterCase{1, 1, 10, 123, 0.5, 0.0460, 0.00005, 0.0273, 0.00005},
                      WaterCase{2, 4, 5, 35.5, 0.05, 0.322, 0.0005, 0.197, 0.0005},
                      WaterCase{8, 16, 0.5f, 0.786, 0.0005, 11.9, 0.05, 8.85, 0.005},
                      WaterCase{6, 12, 10, 42.3, 0.05, 1.66, 0.005, 0.974, 0.0005},
                      WaterCase{26, 56, 2, 3.03, 0.005, 44.5, 0.05, 30.4, 0.05},
                      WaterCase{92, 238, 10, 16.7, 0.05, 166, 0.5, 80.8, 0.05},
                      WaterCase{1, 1, 0.05f, 0.0617, 0.00005, 0.436, 0.0005, 0.436, 0.0005}));

TEST(Stopping, NoEnergyGivesZeroAndLeavesRelAlone) {
  CalcState state;
  DefineWater(state, 1);
  SetIon(state, 2, 4);
  for (float e : {0.0f, -0.0f, -1.0f, -1e30f, -std::numeric_limits<float>::infinity()}) {
    float range = 7, stopping = 7, rel = 12.5f;
    Stopping(state, e, 1, range, stopping, rel);
    EXPECT_EQ(range, 0.0f) << "E " << e;
    EXPECT_EQ(stopping, 0.0f) << "E " << e;
    EXPECT_EQ(rel, 12.5f) << "E " << e;
  }
}

TEST(Stopping, NoSuchMaterialGivesZero) {
  CalcState state;
  DefineWater(state, 1);
  for (int m : {0, 6, -3}) {
    float range = 7, stopping = 7, rel = 12.5f;
    Stopping(state, 5.0f, m, range, stopping, rel);
    EXPECT_EQ(range, 0.0f);
    EXPECT_EQ(stopping, 0.0f);
    EXPECT_EQ(rel, 12.5f);
  }
}

TEST(Stopping, BelowOneTenthMeVPerNucleonScalesLinearly) {
  CalcState state;
  DefineWater(state, 1);
  for (int z : {1, 2, 26}) {
    SetIon(state, z, 2 * z);
    const Result at = StoppingAt(state, 0.1f, 1);
    for (float e : {0.0999f, 0.05f, 0.01f, 1e-6f}) {
      const Result below = StoppingAt(state, e, 1);
      const double f = e / 0.1;
      EXPECT_FLOAT_EQ(below.range, static_cast<float>(at.range * f)) << "Z " << z << " E " << e;
      EXPECT_FLOAT_EQ(below.stopping, static_cast<float>(at.stopping * f)) << "Z " << z;
      EXPECT_FLOAT_EQ(below.rel, static_cast<float>(at.rel * f)) << "Z " << z;
    }
  }
  // Protons at 0.05 MeV: half the values at 0.1, and REL = S because omega is above the
  // largest energy an electron can take.
  SetIon(state, 1, 1);
  const Result half = StoppingAt(state, 0.05f, 1);
  EXPECT_EQ(half.rel, half.stopping);
}

TEST(Stopping, MicrometreUnitsScaleTheRangeOnly) {
  CalcState state;
  DefineWater(state, 1, 2.5f);
  for (int z : {1, 6, 92}) {
    SetIon(state, z, 2 * z + 1);
    for (float e : {0.03f, 0.7f, 3.0f, 30.0f, 1000.0f}) {
      state.absorber.unitsMicrometre = false;
      const Result mg = StoppingAt(state, e, 1);
      state.absorber.unitsMicrometre = true;
      const Result um = StoppingAt(state, e, 1);
      EXPECT_FLOAT_EQ(um.range, mg.range * 10.0f / 2.5f) << "Z " << z << " E " << e;
      EXPECT_EQ(um.stopping, mg.stopping);
      EXPECT_EQ(um.rel, mg.rel);
    }
  }
}

// The fit sets meet only approximately: for I = 75 eV and (A/Z)eff = 1.8 the proton
// range rises by 3.3 % across 1 MeV/u and the stopping power by 2.8 % across 8 MeV/u,
// while a step of one float just below the boundary changes nearly nothing.
TEST(Stopping, JumpsWhereTheFitSetChanges) {
  CalcState state;
  DefineMaterial(state, 1, {{1, 5, 9.0f}});  // boron's I-value with A/Z = 1.8
  ASSERT_NEAR(state.materials[1].meanExcitation, 75.0f, 1e-3);
  SetIon(state, 1, 1);
  auto relativeChange = [&](float boundary, float Result::*field) {
    const float below = std::nextafter(boundary, 0.0f);
    const double a = StoppingAt(state, below, 1).*field;
    const double b = StoppingAt(state, boundary, 1).*field;
    const double step = StoppingAt(state, std::nextafter(below, 0.0f), 1).*field;
    EXPECT_LT(std::fabs(a / step - 1), 1e-5);
    return b / a - 1;
  };
  EXPECT_NEAR(relativeChange(1.0f, &Result::range), 0.033, 0.001);
  EXPECT_NEAR(relativeChange(8.0f, &Result::stopping), 0.028, 0.001);
}

TEST(Stopping, RedefiningOneMaterialLeavesAnotherUnchanged) {
  CalcState state;
  DefineWater(state, 1);
  DefineMaterial(state, 2, {{1, 13, 26.98f}}, false, 2.7f);
  SetIon(state, 6, 12);
  const float energies[] = {0.02f, 0.25f, 1.5f, 9.0f, 200.0f};
  Result before[5];
  for (int i = 0; i < 5; ++i) before[i] = StoppingAt(state, energies[i], 2);
  DefineMaterial(state, 1, {{1, 82, 207.2f}, {4, 18, 39.95f}}, /*gaseous=*/true, 0.01f);
  for (int i = 0; i < 5; ++i) {
    const Result after = StoppingAt(state, energies[i], 2);
    EXPECT_EQ(after.range, before[i].range);
    EXPECT_EQ(after.stopping, before[i].stopping);
    EXPECT_EQ(after.rel, before[i].rel);
  }
}

TEST(Stopping, ChangingTheIonThroughUpdateProjectileMatchesAFreshState) {
  CalcState used;
  DefineWater(used, 1);
  SetIon(used, 92, 238);
  StoppingAt(used, 10.0f, 1);
  SetIon(used, 1, 1);
  CalcState fresh;
  DefineWater(fresh, 1);
  SetIon(fresh, 1, 1);
  for (float e : {0.05f, 0.5f, 5.0f, 50.0f}) {
    const Result a = StoppingAt(used, e, 1);
    const Result b = StoppingAt(fresh, e, 1);
    EXPECT_EQ(a.range, b.range);
    EXPECT_EQ(a.stopping, b.stopping);
    EXPECT_EQ(a.rel, b.rel);
  }
}

TEST(Stopping, RelNeverExceedsStoppingAndEqualsItForAHugeOmega) {
  CalcState state;
  DefineMaterial(state, 1, {{1, 6, 12}, {4, 1, 1.008f}, {1, 8, 16}});
  for (int z : {1, 2, 10, 54, 92}) {
    SetIon(state, z, static_cast<int>(2.4 * z) + 1);
    float e = 0.25f, step = 0.25f;
    for (int row = 0; row < 48; ++row) {
      state.omega = 250;
      const Result r = StoppingAt(state, e, 1);
      EXPECT_GT(r.stopping, 0.0f) << "Z " << z << " E " << e;
      EXPECT_LE(r.rel, r.stopping) << "Z " << z << " E " << e;
      EXPECT_GT(r.rel, 0.0f) << "Z " << z << " E " << e;
      state.omega = 1e8f;  // above the largest transfer to an electron at every row
      const Result all = StoppingAt(state, e, 1);
      EXPECT_EQ(all.rel, all.stopping) << "Z " << z << " E " << e;
      e += step;
      if (row % 12 == 11) step *= 8;
    }
  }
}

// For slow heavy ions in lead at omega 250 eV the Bethe part above omega exceeds the
// whole stopping power, so both REL candidates are negative; REL is then 0, never below.
TEST(Stopping, RelIsZeroWhenTheLossAboveOmegaExceedsTheStoppingPower) {
  CalcState state;
  DefineMaterial(state, 1, {{1, 82, 207.2f}});
  SetIon(state, 92, 238);
  const Result r = StoppingAt(state, 1.0f, 1);
  EXPECT_GT(r.stopping, 20.0f);
  EXPECT_EQ(r.rel, 0.0f);
  for (int z : {36, 54, 82, 92}) {
    SetIon(state, z, static_cast<int>(2.5 * z));
    for (float e = 0.05f; e < 2000; e *= 1.3f)
      EXPECT_GE(StoppingAt(state, e, 1).rel, 0.0f) << "Z " << z << " E " << e;
  }
}

TEST(Stopping, RangeGrowsWithEnergyWithinEachFitSet) {
  CalcState state;
  DefineWater(state, 1);
  for (int z : {1, 2, 92}) {
    SetIon(state, z, 2 * z);
    for (auto [from, to] : {std::pair{0.01f, 0.99f}, {1.0f, 7.99f}, {8.0f, 1500.0f}}) {
      float last = 0;
      for (float e = from; e <= to; e *= 1.05f) {
        const float r = StoppingAt(state, e, 1).range;
        EXPECT_GT(r, last) << "Z " << z << " E " << e;
        last = r;
      }
    }
  }
}

TEST(RangeExtension, PiecesAndTheirSlopes) {
  EXPECT_DOUBLE_EQ(RangeExtension(0.1), (0.1285 * 0.1 + 0.05252) * 0.1 - 0.00006);
  EXPECT_DOUBLE_EQ(RangeExtension(1.0), (0.07171 - 0.02723 + 0.07355) - 0.00185);
  EXPECT_DOUBLE_EQ(RangeExtension(2.5), (0.3323 - (0.1234 - 0.0153 * 2.5) * 2.5) * 2.5 - 0.0793);
  EXPECT_EQ(RangeExtension(3.5), 0.22);
  EXPECT_EQ(RangeExtensionSlope(3.5), 0.0);
  for (double x : {0.2, 2.0, 3.0}) {
    EXPECT_NEAR(RangeExtension(x), RangeExtension(std::nextafter(x, 10.0)), 0.00015) << x;
    EXPECT_NEAR(RangeExtensionSlope(x), RangeExtensionSlope(std::nextafter(x, 10.0)), 0.012)
        << x;
  }
  // The slope is the derivative of the shape inside each piece.
  for (double x : {0.1, 0.5, 1.0, 1.9, 2.2, 2.9}) {
    const double h = 1e-6;
    EXPECT_NEAR((RangeExtension(x + h) - RangeExtension(x - h)) / (2 * h), RangeExtensionSlope(x),
                1e-6)
        << x;
  }
}

}  // namespace
}  // namespace ravost
