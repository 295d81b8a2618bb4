// The library's value-typed API against the interactive program's routines, which run on
// the same model: the same numbers for the same ion, material, energy and omega.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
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
  const Solution e = EnergyForRange(c12, mylar, 500.0);
  ASSERT_TRUE(e);
  EXPECT_NEAR(Range(c12, mylar, e.value / 12), 500.0, 500.0 * 1e-6);
}

// Layers of one material one after another: the solvers answer as for one layer of their
// summed thickness, and a stack the ion cannot cross is still named by its layer.
TEST(Library, SolversOnLayersOfOneMaterial) {
  const physics::Material mylar(
      MaterialSpec{.name = "mylar", .components = {{6, 12.011, 10}, {1, 1.008, 8}, {8, 15.999, 4}}, .density = 1.397});
  const physics::Material si(MaterialSpec{.name = "Si", .components = {{14, 28.086, 1}}, .density = 2.33});
  const physics::Material lead(MaterialSpec{.name = "Pb", .components = {{82, 207.2, 1}}});
  const Ion c12 = Ion::Parse("12C");
  const std::vector<Layer> split{{mylar, 2.0}, {si, 20.0}, {si, 0.0}, {si, 50.0}};
  const std::vector<Layer> whole{{mylar, 2.0}, {si, 70.0}};
  const Solution punch = PunchThrough(c12, split);
  ASSERT_TRUE(punch);
  EXPECT_NEAR(punch.value, PunchThrough(c12, whole).value, punch.value * 1e-9);
  // Silicon given twice is the same material as one silicon twice.
  const physics::Material si2(MaterialSpec{.name = "silicon", .components = {{14, 28.086, 1}}});
  EXPECT_EQ(PunchThrough(c12, std::vector<Layer>{{mylar, 2.0}, {si, 20.0}, {si2, 50.0}}).value,
            PunchThrough(c12, std::vector<Layer>{{mylar, 2.0}, {si, 20.0}, {si, 50.0}}).value);
  EXPECT_TRUE(Traverse(c12, split, punch.value * 0.999).stopped);
  EXPECT_FALSE(Traverse(c12, split, punch.value * 1.001).stopped);
  const Traversal t = Traverse(c12, split, 600.0);
  std::vector<std::size_t> reported;
  const Solution incident = IncidentForResidual(
      c12, split, t.exitEnergy, Conditions(), [&](std::size_t done, std::size_t) { reported.push_back(done); });
  EXPECT_NEAR(incident.value, 600.0, 600.0 * 1e-6);
  EXPECT_EQ(reported, (std::vector<std::size_t>{1, 2, 3, 4}));
  // The wall is the second layer: in front of it the energy would be beyond the model.
  const Solution wall = PunchThrough(c12, std::vector<Layer>{{si, 10.0}, {lead, 1e9}, {lead, 1.0}});
  EXPECT_FALSE(wall);
  EXPECT_NE(wall.why.find("in front of layer 2 (Pb)"), std::string::npos) << wall.why;
}

// The questions without an answer: a residual above the incident energy, a loss above
// the layer's largest, and a stack (or a range) beyond the model's highest energy.
TEST(Library, SolversSayWhenThereIsNoSolution) {
  const physics::Material si(MaterialSpec{.name = "Si", .components = {{14, 28.086, 1}}, .density = 2.33});
  const physics::Material lead(MaterialSpec{.name = "Pb", .components = {{82, 207.2, 1}}});
  const Ion p = Ion::Parse("p");
  const std::vector<Layer> telescope{{si, 10.0}, {si, 70.0}};
  const std::vector<Layer> wall{{si, 10.0}, {lead, 1e9}};
  const LossSolutions tooMuch = IncidentForLoss(p, telescope, 1, 1000.0);
  const struct {
    const char* question;
    Solution answer;
    const char* why;
  } cases[] = {
      {"residual above incident", ThicknessForResidual(p, si, 10.0, 20.0), "above the incident energy"},
      {"loss above the maximum (below)", tooMuch.below, "above the largest loss"},
      {"loss above the maximum (above)", tooMuch.above, "above the largest loss"},
      {"punch-through of a wall", PunchThrough(p, wall), "stops the ion at every energy"},
      {"incident energy behind a wall", IncidentForResidual(p, wall, 1.0), "highest energy"},
      {"range beyond the model", EnergyForRange(p, lead, 1e9), "highest energy"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.answer) << c.question << ": " << c.answer.value;
    EXPECT_NE(c.answer.why.find(c.why), std::string::npos) << c.question << ": " << c.answer.why;
  }
  EXPECT_GT(tooMuch.maximumLoss, 0.0);
  EXPECT_LT(tooMuch.maximumLoss, 1000.0);
}

// Any number of elements: a seven-element mixture is the same material whatever the
// order of its elements or when one of them is given in two parts, and its seventh
// element counts. Any number of layers: a seven-layer traverse is its layers one by one.
TEST(Library, SevenElementsAndSevenLayers) {
  const std::vector<Component> seven{{1, 1.008, 10},  {6, 12.011, 8},  {7, 14.007, 1},
                                     {8, 15.999, 2},  {14, 28.086, 0.5}, {17, 35.45, 0.2},
                                     {82, 207.2, 0.05}};
  std::vector<Component> reversed(seven.rbegin(), seven.rend());
  std::vector<Component> split = seven;
  split[3].amount = 1.5;
  split.push_back({8, 15.999, 0.5});
  const std::vector<Component> six(seven.begin(), seven.end() - 1);
  const physics::Material m(MaterialSpec{.components = seven, .density = 1.3});
  const physics::Material r(MaterialSpec{.components = reversed});
  const physics::Material s(MaterialSpec{.components = split});
  const physics::Material without(MaterialSpec{.components = six});
  const Ion u = Ion::Parse("U-238");
  for (double e : {0.05, 0.5, 3.0, 50.0, 2000.0}) {
    const StoppingValues v = Stopping(u, m, e);
    for (const physics::Material* same : {&r, &s}) {
      const StoppingValues w = Stopping(u, *same, e);
      EXPECT_NEAR(w.range, v.range, 1e-12 * v.range) << e;
      EXPECT_NEAR(w.stopping, v.stopping, 1e-12 * v.stopping) << e;
      EXPECT_NEAR(w.rel, v.rel, 1e-12 * v.rel) << e;
    }
    EXPECT_GT(std::fabs(Stopping(u, without, e).range / v.range - 1), 1e-3) << e;
  }

  std::vector<Layer> stack;
  for (int i = 0; i < 7; ++i) stack.push_back({i % 2 ? r : m, 5.0 + 2.0 * i});
  const Traversal t = Traverse(u, stack, 238 * 50.0);
  ASSERT_EQ(t.layers.size(), 7u);
  ASSERT_FALSE(t.stopped);
  double e = 238 * 50.0;
  for (std::size_t i = 0; i < stack.size(); ++i) {
    const LayerPassage& layer = t.layers[i];
    EXPECT_EQ(layer.entryEnergy, e);
    e = EnergyBehind(u, stack[i], e);
    EXPECT_EQ(layer.exitEnergy, e);
    EXPECT_EQ(layer.loss, layer.entryEnergy - layer.exitEnergy);
  }
  EXPECT_EQ(t.exitEnergy, e);
}

// Input the physics cannot take throws ravost::Error whose message names the bad value.
TEST(Library, BadInputThrowsAnErrorNamingIt) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const physics::Material water(MaterialSpec{.name = "water", .components = {{1, 1.008, 2}, {8, 16, 1}}});
  const physics::Material bare(MaterialSpec{.components = {{14, 28.086, 1}}});
  const Ion p(1, 1);
  const std::vector<Layer> stack{{water, 10.0}};
  auto material = [](std::vector<Component> c, std::optional<double> density = {}) {
    return [c, density] { physics::Material(MaterialSpec{.components = c, .density = density}); };
  };
  auto layer = [&](double t) { return [&, t] { Traverse(p, std::vector<Layer>{{water, t}}, 10.0); }; };
  const struct {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[] { Ion(0, 1); }, "Z = 0 is outside 1..105"},
      {[] { Ion(106, 260); }, "Z = 106 is outside 1..105"},
      {[] { Ion(6, 0); }, "A = 0 is outside"},
      {[] { Ion::Parse("12X"); }, "\"12X\""},
      {material({}), "has no elements"},
      {material({{0, 1, 1}}), "element 1: Z = 0 is outside"},
      {material({{1, 1, 1}, {120, 300, 1}}), "element 2: Z = 120 is outside"},
      {material({{1, 0.5, 1}}), "A = 0.5 is outside"},
      {material({{1, 1, 0}}), "the amount 0 is not a positive number"},
      {material({{1, 1, -2}}), "the amount -2 is not"},
      {material({{1, 1, nan}}), "the amount nan is not"},
      {material({{1, 1, inf}}), "the amount inf is not"},
      {material({{1, 1, 1}}, 0.0), "the density 0 g/cm3"},
      {material({{1, 1, 1}}, nan), "the density nan g/cm3"},
      {material({{1, 1, 1}}, -inf), "the density -inf g/cm3"},
      {[] { (void)Conditions(0.0); }, "omega 0 eV"},
      {[&] { (void)Conditions(nan); }, "omega nan eV"},
      {[&] { Stopping(p, water, nan); }, "not a number (NaN)"},
      {[&] { Stopping(p, water, -1.0); }, "the energy -1 MeV/u is negative"},
      {[&] { Stopping(p, water, inf); }, "the energy inf MeV/u is above"},
      {[&] { Traverse(p, stack, nan); }, "the energy nan MeV is not a number >= 0"},
      {layer(-1.0), "layer 1: the thickness -1 mg/cm2"},
      {layer(nan), "layer 1: the thickness nan mg/cm2"},
      {layer(inf), "layer 1: the thickness inf mg/cm2"},
      {[&] { MicrometresToMgCm2(1.0, bare); }, "needs the density"},
      {[&] { ThicknessForResidual(p, water, 10.0, nan); }, "nan MeV is not a number >= 0"},
      {[&] { IncidentForResidual(p, stack, -1.0); }, "-1 MeV is not a number >= 0"},
      {[&] { IncidentForLoss(p, stack, 1, 1.0); }, "the measuring layer 2 is not in the stack of 1"},
      {[&] { IncidentForLoss(p, stack, 0, 0.0); }, "the energy loss 0 MeV is not a number > 0"},
      {[&] { EnergyForRange(p, water, nan); }, "the range nan mg/cm2 is not a number >= 0"},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no error for: " << c.message;
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << "message \"" << e.what() << "\" lacks \"" << c.message << "\"";
    }
  }
}

}  // namespace
}  // namespace ravost
