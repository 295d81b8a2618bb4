// Timing of the physics library's public API: one stopping query, the vectorised query
// over an array of energies, a 48-row range table, the energy behind a crossed layer, a
// traverse, and each inverse solver on a three-layer stack.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "ravost/physics.h"

namespace {

using namespace ravost::physics;

double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

const Material& Water() {
  static const Material m(MaterialSpec{.name = "water",
                                       .components = {{1, 1.008, 2}, {8, 16, 1}},
                                       .density = 1.0});
  return m;
}

const Material& Mixture() {
  static const Material m(MaterialSpec{
      .name = "five elements",
      .components = {{1, 1.008, 8}, {6, 12, 5}, {7, 14, 1}, {8, 16, 2}, {17, 35.45, 0.1}},
      .density = 1.2});
  return m;
}

const Material& Mylar() {
  static const Material m(MaterialSpec{.name = "mylar",
                                       .components = {{6, 12.011, 10}, {1, 1.008, 8}, {8, 15.999, 4}},
                                       .density = 1.397});
  return m;
}

const Material& Silicon() {
  static const Material m(MaterialSpec{.name = "Si", .components = {{14, 28.086, 1}}, .density = 2.33});
  return m;
}

const Material& Gold() {
  static const Material m(MaterialSpec{.name = "Au", .components = {{79, 196.97, 1}}, .density = 19.3});
  return m;
}

const Material& Aluminium() {
  static const Material m(MaterialSpec{.name = "Al", .components = {{13, 26.98, 1}}, .density = 2.7});
  return m;
}

const std::array<Ion, 3> kIons{Ion(1, 1), Ion(2, 4), Ion(92, 238)};
constexpr std::array<double, 4> kEnergies{0.05, 0.5, 3.0, 50.0};  // MeV/u

std::string IonLabel(const Ion& ion) { return ion.name(); }

// Args: ion (0 H-1, 1 He-4, 2 U-238), energy (0.05, 0.5, 3, 50 MeV/u: below the scaling
// energy, then one per fit set), material (1 water, 2 five elements).
void BM_At(benchmark::State& bs) {
  const Ion& ion = kIons[static_cast<std::size_t>(bs.range(0))];
  const double e = kEnergies[static_cast<std::size_t>(bs.range(1))];
  const Material& m = bs.range(2) == 1 ? Water() : Mixture();
  const Calculator calc(ion, m);
  for (auto _ : bs) {
    StoppingValues v = calc.At(e);
    benchmark::DoNotOptimize(v);
  }
  bs.SetLabel(IonLabel(ion) + " E/A " + std::to_string(e) + " " + m.name());
}
BENCHMARK(BM_At)->ComputeStatistics("min", Fastest)->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3}, {1, 2}});

// A stream of queries at changing energies (each energy different from the last, as a
// scan or a batch asks): the latency of one query when the branches cannot be learnt.
void BM_AtScan(benchmark::State& bs) {
  const Calculator calc(kIons[1], Water());
  std::vector<double> energies(1024);
  for (std::size_t i = 0; i < energies.size(); ++i)
    energies[i] = 0.05 * std::pow(2e4, static_cast<double>((i * 389) % 1024) / 1023.0);
  for (auto _ : bs) {
    for (double e : energies) {
      StoppingValues v = calc.At(e);
      benchmark::DoNotOptimize(v);
    }
  }
  bs.SetItemsProcessed(static_cast<std::int64_t>(bs.iterations() * energies.size()));
  bs.SetLabel("He-4 water, 0.05..1000 MeV/u shuffled, ns per query = 1e9 / items_per_second");
}
BENCHMARK(BM_AtScan)->ComputeStatistics("min", Fastest);

// The vectorised query over an array of energies: args count, ion.
void BM_AtArray(benchmark::State& bs) {
  const std::size_t n = static_cast<std::size_t>(bs.range(0));
  const Ion& ion = kIons[static_cast<std::size_t>(bs.range(1))];
  const Calculator calc(ion, Mixture());
  std::vector<double> energies(n);
  for (std::size_t i = 0; i < n; ++i)
    energies[i] = 0.05 * std::pow(2e4, static_cast<double>((i * 389) % n) / static_cast<double>(n));
  std::vector<StoppingValues> out(n);
  for (auto _ : bs) {
    calc.At(energies, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  bs.SetItemsProcessed(static_cast<std::int64_t>(bs.iterations() * n));
  bs.SetLabel(IonLabel(ion) + " five elements, 0.05..1000 MeV/u");
}
BENCHMARK(BM_AtArray)->ComputeStatistics("min", Fastest)->ArgsProduct({{1024}, {0, 1, 2}});

// The 48-row range table (E/A from 0.25 in steps of 0.25, the step times 8 every 12 rows)
// through the array query: args ion.
void BM_RangeTable(benchmark::State& bs) {
  const Ion& ion = kIons[static_cast<std::size_t>(bs.range(0))];
  const Calculator calc(ion, Water());
  std::array<double, 48> energies{};
  double e = 0.25, step = 0.25;
  for (std::size_t row = 0; row < 48; ++row) {
    energies[row] = e;
    e += step;
    if (row % 12 == 11) step *= 8;
  }
  std::array<StoppingValues, 48> out{};
  for (auto _ : bs) {
    calc.At(energies, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  bs.SetLabel(IonLabel(ion) + " water");
}
BENCHMARK(BM_RangeTable)->ComputeStatistics("min", Fastest)->DenseRange(0, 2);

// A layer that the ion crosses: ion, material, energy (MeV), thickness (mg/cm^2).
struct LayerCase {
  int ion;
  const Material& (*material)();
  double energy;
  double thickness;
};
const std::array<LayerCase, 5> kLayers{{{0, Water, 10, 100},      // protons, 3.88 MeV left
                                        {1, Mixture, 50, 60},     // He-4 in the mixture
                                        {2, Gold, 2000, 5},       // U-238 in gold
                                        {0, Water, 10, 0.1},      // a very thin layer
                                        {2, Aluminium, 1500, 2}}};  // U-238 in aluminium

void BM_EnergyBehind(benchmark::State& bs) {
  const LayerCase& c = kLayers[static_cast<std::size_t>(bs.range(0))];
  const Calculator calc(kIons[static_cast<std::size_t>(c.ion)], c.material());
  double out = 0;
  for (auto _ : bs) {
    out = calc.EnergyBehind(c.energy, c.thickness);
    benchmark::DoNotOptimize(out);
  }
  bs.SetLabel(IonLabel(kIons[static_cast<std::size_t>(c.ion)]) + " " + std::to_string(c.energy) +
              " MeV -> " + std::to_string(out) + " MeV");
}
BENCHMARK(BM_EnergyBehind)->ComputeStatistics("min", Fastest)->DenseRange(0, 4);

// The three-layer stack of the solvers: C-12 through 2 um Mylar, 50 um silicon and
// 300 um silicon (a telescope behind a window).
std::vector<Layer> Telescope() {
  return {{Mylar(), MicrometresToMgCm2(2, Mylar())},
          {Silicon(), MicrometresToMgCm2(50, Silicon())},
          {Silicon(), MicrometresToMgCm2(300, Silicon())}};
}

void BM_Traverse(benchmark::State& bs) {
  const std::vector<Layer> stack = Telescope();
  const Ion c12 = Ion::Parse("12C");
  Traversal t;
  for (auto _ : bs) {
    t = Traverse(c12, stack, 1200.0);
    benchmark::DoNotOptimize(t);
  }
  bs.SetLabel("C-12 1200 MeV, three layers -> " + std::to_string(t.exitEnergy) + " MeV");
}
BENCHMARK(BM_Traverse)->ComputeStatistics("min", Fastest);

void BM_ThicknessForResidual(benchmark::State& bs) {
  const Ion c12 = Ion::Parse("12C");
  Solution s;
  for (auto _ : bs) {
    s = ThicknessForResidual(c12, Silicon(), 600.0, 250.0);
    benchmark::DoNotOptimize(s);
  }
  bs.SetLabel("C-12 600 -> 250 MeV in Si: " + std::to_string(s.value) + " mg/cm2");
}
BENCHMARK(BM_ThicknessForResidual)->ComputeStatistics("min", Fastest);

void BM_IncidentForResidual(benchmark::State& bs) {
  const std::vector<Layer> stack = Telescope();
  const Ion c12 = Ion::Parse("12C");
  Solution s;
  for (auto _ : bs) {
    s = IncidentForResidual(c12, stack, 400.0);
    benchmark::DoNotOptimize(s);
  }
  bs.SetLabel("C-12, 400 MeV behind three layers: " + std::to_string(s.value) + " MeV");
}
BENCHMARK(BM_IncidentForResidual)->ComputeStatistics("min", Fastest);

void BM_IncidentForLoss(benchmark::State& bs) {
  const std::vector<Layer> stack = Telescope();
  const Ion c12 = Ion::Parse("12C");
  LossSolutions s;
  for (auto _ : bs) {
    s = IncidentForLoss(c12, stack, 1, 30.0);
    benchmark::DoNotOptimize(s);
  }
  bs.SetLabel("C-12, 30 MeV in the 50 um layer: " + std::to_string(s.below.value) + " and " +
              std::to_string(s.above.value) + " MeV");
}
BENCHMARK(BM_IncidentForLoss)->ComputeStatistics("min", Fastest);

void PunchThroughOf(benchmark::State& bs, const std::vector<Layer>& stack, const std::string& label) {
  const Ion c12 = Ion::Parse("12C");
  Solution s;
  for (auto _ : bs) {
    s = PunchThrough(c12, stack);
    benchmark::DoNotOptimize(s);
  }
  bs.SetLabel("C-12 through " + label + ": " + std::to_string(s.value) + " MeV");
}

void BM_PunchThrough(benchmark::State& bs) { PunchThroughOf(bs, Telescope(), "three layers"); }
BENCHMARK(BM_PunchThrough)->ComputeStatistics("min", Fastest);

// The same with the last layer of aluminium: three materials, no two layers of one
// material one after the other to be inverted as one.
void BM_PunchThroughThreeMaterials(benchmark::State& bs) {
  std::vector<Layer> stack = Telescope();
  stack[2] = {Aluminium(), MicrometresToMgCm2(300, Aluminium())};
  PunchThroughOf(bs, stack, "Mylar, Si, Al");
}
BENCHMARK(BM_PunchThroughThreeMaterials)->ComputeStatistics("min", Fastest);

void BM_EnergyForRange(benchmark::State& bs) {
  const Ion c12 = Ion::Parse("12C");
  Solution s;
  for (auto _ : bs) {
    s = EnergyForRange(c12, Mylar(), 500.0);
    benchmark::DoNotOptimize(s);
  }
  bs.SetLabel("C-12, 500 mg/cm2 of Mylar: " + std::to_string(s.value) + " MeV");
}
BENCHMARK(BM_EnergyForRange)->ComputeStatistics("min", Fastest);

}  // namespace

BENCHMARK_MAIN();
