// The library's value-typed API against the interactive program's routines, which run on
// the same model: the same numbers for the same ion, material, energy and omega.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "ravost/physics.h"
#include "ravost/residual.h"
#include "test_materials.h"

namespace ravost {
namespace {

using namespace physics;

TEST(Library, EqualsTheProgramsStoppingBitForBit) {
  std::mt19937 rng(7);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  auto integer = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 200; ++round) {
    CalcState state;
    MaterialSpec spec;
    const int n = integer(1, 5);
    const bool gas = integer(0, 1) == 1;
    ravost::Material& record = state.materials[1];
    record.elementCount = static_cast<std::int16_t>(n);
    for (int k = 1; k <= n; ++k) {
      const int z = integer(1, 100);
      const float a = z == 1 ? 1.008f : static_cast<float>(z * uniform(2.0, 2.6));
      const float f = static_cast<float>(uniform(0.05, 10.0));
      record.elements[k] = {f, static_cast<std::int16_t>(z), a};
      spec.components.push_back({z, a, f});
    }
    spec.phase = gas ? Phase::Gas : Phase::Solid;
    PrepareMaterial(record, gas);
    const physics::Material material(spec);
    const int z = integer(1, 92);
    const int a = integer(z, std::min(2 * z + 60, 300));
    testing::SetIon(state, z, a);
    state.omega = static_cast<float>(std::exp(uniform(std::log(10.0), std::log(1e5))));
    const Calculator calc(Ion(z, a), material, Conditions(state.omega));
    for (int i = 0; i < 20; ++i) {
      const float e = static_cast<float>(std::exp(uniform(std::log(1e-3), std::log(3000.0))));
      const testing::Result old = testing::StoppingAt(state, e, 1);
      const StoppingValues now = calc.At(e);
      ASSERT_EQ(now.range, old.range) << "Z " << z << " A " << a << " E " << e;
      ASSERT_EQ(now.stopping, old.stopping);
      ASSERT_EQ(now.rel, old.rel);
    }
  }
}

// Distance in units in the last place between two floats held in doubles.
std::int64_t FloatUlps(double x, double y) {
  const float a = static_cast<float>(x), b = static_cast<float>(y);
  if (a == b) return 0;
  if (!std::isfinite(a) || !std::isfinite(b) || std::signbit(a) != std::signbit(b))
    return std::numeric_limits<std::int64_t>::max();
  const auto ia = static_cast<std::int64_t>(std::bit_cast<std::int32_t>(std::fabs(a)));
  const auto ib = static_cast<std::int64_t>(std::bit_cast<std::int32_t>(std::fabs(b)));
  return ia > ib ? ia - ib : ib - ia;
}

class RandomCases : public ::testing::Test {
 protected:
  std::mt19937 rng{20261222};
  double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
  double LogUniform(double lo, double hi) { return std::exp(Uniform(std::log(lo), std::log(hi))); }
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

  // Up to `most` elements of Z 1..100 with A about 2.0..2.6 Z, random amounts and phase.
  physics::Material RandomMaterial(int most) {
    MaterialSpec spec;
    const int n = Int(1, most);
    for (int k = 0; k < n; ++k) {
      const int z = Int(1, 100);
      spec.components.push_back(
          {z, z == 1 ? 1.008 : static_cast<float>(z * Uniform(2.0, 2.6)), Uniform(0.05, 10.0)});
    }
    spec.phase = Int(0, 1) ? Phase::Gas : Phase::Solid;
    return physics::Material(spec);
  }
  Ion RandomIon() {
    const int z = Int(1, 92);
    return Ion(z, Int(z, std::min(2 * z + 60, 300)));
  }
};

TEST_F(RandomCases, ArrayQueryEqualsTheSingleQueryToTwoFloatUlps) {
  std::int64_t worst = 0;
  for (int round = 0; round < 300; ++round) {
    const Calculator calc(RandomIon(), RandomMaterial(7), Conditions(LogUniform(10, 1e5)));
    // Every fit set, the scaling below 0.1 MeV/u, zero, and an odd count for the tail.
    std::vector<double> e(static_cast<std::size_t>(Int(1, 70)));
    for (double& x : e) x = Int(0, 20) == 0 ? 0.0 : LogUniform(1e-3, 1e4);
    std::vector<StoppingValues> out(e.size());
    std::vector<double> r(e.size()), s(e.size()), rel(e.size());
    calc.At(e, out);
    calc.At(e, r, s, rel);
    for (std::size_t i = 0; i < e.size(); ++i) {
      const StoppingValues one = calc.At(e[i]);
      const std::int64_t d = std::max({FloatUlps(one.range, out[i].range),
                                       FloatUlps(one.stopping, out[i].stopping),
                                       FloatUlps(one.rel, out[i].rel)});
      worst = std::max(worst, d);
      ASSERT_LE(d, 2) << calc.ion().name() << " in " << calc.material().name() << " at " << e[i]
                      << " MeV/u: R " << one.range << " / " << out[i].range << ", S "
                      << one.stopping << " / " << out[i].stopping << ", REL " << one.rel << " / "
                      << out[i].rel;
      ASSERT_EQ(r[i], out[i].range);
      ASSERT_EQ(s[i], out[i].stopping);
      ASSERT_EQ(rel[i], out[i].rel);
    }
  }
  RecordProperty("worst_ulp", static_cast<int>(worst));
}

class QuietSpeaker : public Speaker {
 public:
  void Sound(int) override {}
  void NoSound() override {}
};

TEST_F(RandomCases, EnergyBehindEqualsTheProgramsSearchToOneFloatUlp) {
  QuietSpeaker speaker;
  int compared = 0, within1 = 0;
  std::int64_t worst = 0;
  for (int round = 0; round < 400; ++round) {
    CalcState state;
    ravost::Material& record = state.materials[1];
    MaterialSpec spec;
    const int n = Int(1, 5);
    record.elementCount = static_cast<std::int16_t>(n);
    for (int k = 1; k <= n; ++k) {
      const int z = Int(1, 100);
      const float a = z == 1 ? 1.008f : static_cast<float>(z * Uniform(2.0, 2.6));
      const float f = static_cast<float>(Uniform(0.05, 10.0));
      record.elements[k] = {f, static_cast<std::int16_t>(z), a};
      spec.components.push_back({z, a, f});
    }
    PrepareMaterial(record, false);
    const int z = Int(1, 92);
    const int a = Int(z, std::min(2 * z + 60, 250));
    testing::SetIon(state, z, a);
    const Calculator calc(Ion(z, a), physics::Material(spec), Conditions(state.omega));
    for (int i = 0; i < 10; ++i) {
      const float e = static_cast<float>(a * LogUniform(0.02, 500.0));
      const float range = testing::StoppingAt(state, e / static_cast<float>(a), 1).range;
      const float t = static_cast<float>(range * LogUniform(1e-4, 1.0));
      const float old = ResidualEnergy(state, e, t, 1, speaker);
      if (old == e) continue;  // too thin for the program's bracketing steps
      const double now = calc.EnergyBehind(e, t);
      // The program's search stops once its bracket is within 2^-23 of the energy on
      // either side, and works in single precision: its answer is only good to 2^-22 of
      // the energy plus what a unit in the last place of the entry range or of the range
      // behind makes, and what rounding the entry energy per nucleon to a float makes
      // (both grow with the ratio of the stopping powers behind and in front of a thick
      // layer, and can be many units in the last place of a small residual energy).
      // dE/dR behind the layer: 1/S, and E/R below 0.1 MeV/u, where both scale with E.
      const StoppingValues behind = calc.At(now / a);
      const double slope = now / a < 0.1 ? now / behind.range : behind.stopping;
      const float rangeBehind = static_cast<float>(static_cast<double>(range) - t);
      const double entryStopping = calc.At(e / static_cast<double>(a)).stopping;
      const double resolution = (std::nextafter(range, INFINITY) - range +
                                 std::nextafter(rangeBehind, INFINITY) - rangeBehind +
                                 0x1p-24 * e / entryStopping) *
                                slope;
      const std::int64_t d = FloatUlps(now, old);
      worst = std::max(worst, d);
      ++within1;
      if (d > 1) {
        --within1;
        EXPECT_LE(std::fabs(now - old), 0x1p-22 * old + resolution)
            << "Z " << z << " A " << a << " E " << e << " t " << t << ": " << now << " / " << old;
      }
      ++compared;
    }
  }
  EXPECT_GT(compared, 3000);
  // Mostly within one unit in the last place of a float (88 % of these cases).
  EXPECT_GT(within1, 0.85 * compared);
  RecordProperty("worst_ulp", static_cast<int>(worst));
}

TEST(Library, InverseSolversRecoverWhatTheTraverseGives) {
  const physics::Material mylar(
      MaterialSpec{.name = "mylar", .components = {{6, 12.011, 10}, {1, 1.008, 8}, {8, 15.999, 4}}, .density = 1.397});
  const physics::Material si(MaterialSpec{.name = "Si", .components = {{14, 28.086, 1}}, .density = 2.33});
  const Ion c12 = Ion::Parse("12C");
  const std::vector<Layer> stack{{mylar, 2.0}, {si, 70.0}};
  const Traversal t = Traverse(c12, stack, 600.0);
  ASSERT_FALSE(t.stopped);
  EXPECT_NEAR(IncidentForResidual(c12, stack, t.exitEnergy).value, 600.0, 600.0 * 1e-6);
  const Solution punch = PunchThrough(c12, stack);
  ASSERT_TRUE(punch);
  EXPECT_TRUE(Traverse(c12, stack, punch.value * 0.999).stopped);
  EXPECT_FALSE(Traverse(c12, stack, punch.value * 1.001).stopped);
  const Solution thick = ThicknessForResidual(c12, si, 600.0, 250.0);
  EXPECT_NEAR(Calculator(c12, si).EnergyBehind(600.0, thick.value), 250.0, 250.0 * 1e-6);
  const LossSolutions roots = IncidentForLoss(c12, stack, 1, 50.0);
  ASSERT_TRUE(roots.below && roots.above);
  EXPECT_LT(roots.below.value, roots.energyAtMaximum);
  EXPECT_GT(roots.above.value, roots.energyAtMaximum);
  for (double e : {roots.below.value, roots.above.value})
    EXPECT_NEAR(Traverse(c12, stack, e).layers.at(1).loss, 50.0, 50.0 * 1e-5) << e;
  EXPECT_FALSE(IncidentForLoss(c12, stack, 1, roots.maximumLoss * 1.01).below);
  EXPECT_FALSE(ThicknessForResidual(c12, si, 100.0, 200.0));
}

}  // namespace
}  // namespace ravost
