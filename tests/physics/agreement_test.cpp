// The library works out the ion- and material-only parts of the stopping computation once
// and arranges the sums as polynomials; here it is checked against the plain evaluation
// over many random ions, materials, energies, omegas and units.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "ravost/residual.h"
#include "reference_stopping.h"
#include "test_materials.h"

namespace ravost {
namespace {

// Distance in units in the last place between two finite floats of the same sign.
std::int64_t UlpDistance(float a, float b) {
  if (a == b) return 0;
  if (!std::isfinite(a) || !std::isfinite(b) || std::signbit(a) != std::signbit(b))
    return std::numeric_limits<std::int64_t>::max();
  const auto ia = static_cast<std::int64_t>(std::bit_cast<std::int32_t>(std::fabs(a)));
  const auto ib = static_cast<std::int64_t>(std::bit_cast<std::int32_t>(std::fabs(b)));
  return ia > ib ? ia - ib : ib - ia;
}

class Agreement : public ::testing::Test {
 protected:
  std::mt19937 rng{20240607};

  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
  float LogUniform(double lo, double hi) {
    return static_cast<float>(std::exp(Uniform(std::log(lo), std::log(hi))));
  }

  void RandomMaterial(CalcState& state, int m) {
    Material& mat = state.materials[m];
    mat.elementCount = static_cast<std::int16_t>(Int(1, 5));
    for (int k = 1; k <= mat.elementCount; ++k) {
      ElementEntry& el = mat.elements[k];
      el.z = static_cast<std::int16_t>(Int(1, 100));
      el.a = el.z == 1 ? 1.008f : static_cast<float>(el.z * Uniform(2.0, 2.6));
      el.proportion = static_cast<float>(Uniform(0.05, 10.0));
    }
    mat.density = LogUniform(1e-4, 20.0);
    PrepareMaterial(mat, Int(0, 1) == 1);
  }

  float RandomEnergy() {
    switch (Int(0, 9)) {
      case 0: return std::nextafter(1.0f, Int(0, 1) ? 0.0f : 2.0f);
      case 1: return std::nextafter(8.0f, Int(0, 1) ? 0.0f : 9.0f);
      case 2: return static_cast<float>(Int(1, 3) == 1 ? 0.1 : (Int(0, 1) ? 1.0 : 8.0));
      default: return LogUniform(1e-3, 3000.0);
    }
  }
};

TEST_F(Agreement, WithThePlainEvaluationToTwoUnitsInTheLastPlace) {
  constexpr int kStates = 400;
  constexpr int kCallsPerState = 60;
  int compared = 0;
  std::int64_t worst = 0;
  for (int s = 0; s < kStates; ++s) {
    CalcState state;
    for (int m = 1; m <= 5; ++m) RandomMaterial(state, m);
    const int z = Int(1, 105);
    state.zIon = static_cast<std::int16_t>(z);
    state.aIon = static_cast<std::int16_t>(std::max(1, static_cast<int>(z * Uniform(1.0, 2.7))));
    UpdateProjectile(state);
    if (s % 10 == 0) {
      // An ion set without UpdateProjectile: both evaluations read the stored fields.
      state.zIon = static_cast<std::int16_t>(Int(1, 92));
      state.aIon = static_cast<std::int16_t>(Int(1, 250));
    }
    state.omega = LogUniform(10.0, 1e5);
    state.absorber.unitsMicrometre = Int(0, 1) == 1;
    for (int i = 0; i < kCallsPerState; ++i) {
      const int m = Int(1, 5);
      const float e = RandomEnergy();
      float r1 = 0, s1 = 0, rel1 = -1, r2 = 0, s2 = 0, rel2 = -1;
      Stopping(state, e, m, r1, s1, rel1);
      testing::ReferenceStopping(state, e, m, r2, s2, rel2);
      const std::int64_t d =
          std::max({UlpDistance(r1, r2), UlpDistance(s1, s2), UlpDistance(rel1, rel2)});
      worst = std::max(worst, d);
      EXPECT_LE(d, 2) << "Z " << state.zIon << " A " << state.aIon << " material " << m
                      << " E " << e << " omega " << state.omega << ": R " << r1 << " / " << r2
                      << ", S " << s1 << " / " << s2 << ", REL " << rel1 << " / " << rel2;
      ++compared;
    }
  }
  RecordProperty("compared", compared);
  RecordProperty("worst_ulp", static_cast<int>(worst));
}

// The residual-energy search, written out with the public stopping routine for every
// trial energy.
float PlainResidualEnergy(const CalcState& state, float e, float t, int m) {
  if (e <= 0) return 0;
  float r0 = 0, s0 = 0, scratch = 0;
  Stopping(state, static_cast<float>(e / static_cast<double>(state.aIon)), m, r0, s0, scratch);
  const float areal = state.absorber.unitsMicrometre
                          ? static_cast<float>(0.1 * t * state.materials[m].density)
                          : t;
  const float d = static_cast<float>(static_cast<double>(t) - r0);
  if (d >= 0) return 0;
  auto f = [&](float x) -> double {
    float r = 0, s = 0, rel = 0;
    Stopping(state, static_cast<float>(x / static_cast<double>(state.aIon)), m, r, s, rel);
    return static_cast<double>(r) + d;
  };
  const float hi = static_cast<float>(1.01 * e);
  float lo = hi;
  for (int i = 0; i < 20; ++i) {
    lo = static_cast<float>(lo - 0.95 * s0 * static_cast<double>(areal));
    if (f(hi) * f(lo) <= 0) return FindRoot(hi, lo, f, 1e-10);
  }
  return e;
}

class SilentSpeaker : public Speaker {
 public:
  void Sound(int) override {}
  void NoSound() override {}
};

TEST_F(Agreement, ResidualEnergyMatchesTheSearchWrittenOutWithStopping) {
  SilentSpeaker speaker;
  int crossed = 0;
  for (int s = 0; s < 200; ++s) {
    CalcState state;
    for (int m = 1; m <= 5; ++m) RandomMaterial(state, m);
    const int z = Int(1, 92);
    state.zIon = static_cast<std::int16_t>(z);
    state.aIon = static_cast<std::int16_t>(std::max(1, static_cast<int>(z * Uniform(2.0, 2.6))));
    UpdateProjectile(state);
    state.absorber.unitsMicrometre = Int(0, 1) == 1;
    for (int i = 0; i < 10; ++i) {
      const int m = Int(1, 5);
      const float e = static_cast<float>(state.aIon) * LogUniform(0.02, 500.0);
      float r = 0, st = 0, rel = 0;
      Stopping(state, e / state.aIon, m, r, st, rel);
      // Thicknesses from a hundred-thousandth of the range to beyond it.
      const float t = static_cast<float>(r * std::exp(Uniform(std::log(1e-5), std::log(1.2))));
      const float fast = ResidualEnergy(state, e, t, m, speaker);
      EXPECT_EQ(fast, PlainResidualEnergy(state, e, t, m))
          << "Z " << z << " A " << state.aIon << " material " << m << " E " << e << " t " << t;
      crossed += (fast > 0 && fast < e) ? 1 : 0;
    }
  }
  EXPECT_GT(crossed, 1000);  // most layers are crossed with a loss
}

}  // namespace
}  // namespace ravost
