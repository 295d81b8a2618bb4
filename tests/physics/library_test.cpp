// The library's value-typed API against the interactive program's routines, which run on
// the same model: the same numbers for the same ion, material, energy and omega.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ravost/physics.h"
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
