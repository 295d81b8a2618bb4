// The beam-spread traverse: straggling, scattering and time behind a stack.
//   cmake --build <build> --target straggling_bench && <build>/bench/straggling_bench
#include <benchmark/benchmark.h>

#include <vector>

#include "ravost/physics.h"

namespace {

using namespace ravost::physics;

double Fastest(const std::vector<double>& v) {
  double m = v.front();
  for (double x : v) m = x < m ? x : m;
  return m;
}

// A telescope: 2 um Mylar, 6 cm isobutane at 50 mbar, 300 um silicon.
std::vector<Layer> Telescope() {
  const Material mylar(MaterialSpec{
      .name = "mylar", .components = {{6, 12.011, 10}, {1, 1.008, 8}, {8, 15.999, 4}}, .density = 1.397});
  const Material gas(MaterialSpec{.name = "isobutane",
                                  .components = {{6, 12.011, 4}, {1, 1.008, 10}},
                                  .phase = Phase::Gas,
                                  .density = 1.1923e-4});
  const Material si(MaterialSpec{.name = "Si", .components = {{14, 28.085, 1}}, .density = 2.329});
  return {{mylar, 0.2794}, {gas, 0.7154}, {si, 69.87}};
}

// Arg 0: 12C at 600 MeV (through all three); 1: U-238 at 20 MeV/u (stops in the silicon).
Ion IonOf(int i) { return i == 0 ? Ion(6, 12) : Ion(92, 238); }
double EnergyOf(int i) { return i == 0 ? 600.0 : 4760.0; }

// One-off: prepares the stack and the Lindhard-Sorensen values up to the energy, traverses.
void BM_TraverseBeam(benchmark::State& state) {
  const std::vector<Layer> layers = Telescope();
  const Ion ion = IonOf(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(TraverseBeam(ion, layers, EnergyOf(static_cast<int>(state.range(0)))));
}
BENCHMARK(BM_TraverseBeam)->ComputeStatistics("min", Fastest)->DenseRange(0, 1);

// Prepared once (Lindhard-Sorensen values over the model's whole range), then one traverse.
void BM_BeamStackTraverse(benchmark::State& state) {
  const BeamStack stack(IonOf(static_cast<int>(state.range(0))), Telescope());
  for (auto _ : state) benchmark::DoNotOptimize(stack.Traverse(EnergyOf(static_cast<int>(state.range(0)))));
}
BENCHMARK(BM_BeamStackTraverse)->ComputeStatistics("min", Fastest)->DenseRange(0, 1);

void BM_BeamStackPrepare(benchmark::State& state) {
  const std::vector<Layer> layers = Telescope();
  const Ion ion = IonOf(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(BeamStack(ion, layers));
}
BENCHMARK(BM_BeamStackPrepare)->ComputeStatistics("min", Fastest)->DenseRange(0, 1);

}  // namespace

BENCHMARK_MAIN();
