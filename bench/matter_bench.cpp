// The matter layer: materials and layers from text, the way a batch of cases reads them.
//   cmake --build <build> --target matter_bench && <build>/bench/matter_bench
#include <benchmark/benchmark.h>

#include "ravost/matter/formula.h"
#include "ravost/matter/material_text.h"
#include "ravost/matter/table.h"
#include "ravost/matter/units.h"

namespace {

using namespace ravost::matter;

const char* const kLayers[] = {"mylar 2um", "isobutane 50mbar 293K 6cm", "Si 300um",
                               "[6]LiF 1e18atoms/cm2", "CH2 0.93g/cm3 10mg/cm2"};

void BM_ParseLayer(benchmark::State& state) {
  const char* text = kLayers[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(ParseLayer(text));
  state.SetLabel(text);
}
BENCHMARK(BM_ParseLayer)->DenseRange(0, 4);

void BM_ParseEnergy(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ParseEnergy("10MeV/u"));
}
BENCHMARK(BM_ParseEnergy);

void BM_ParseFormula(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ParseFormula("CuSO4\u00b75H2O"));
}
BENCHMARK(BM_ParseFormula);

void BM_FindMaterial(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(FindMaterial("polyethylene"));
}
BENCHMARK(BM_FindMaterial);

void BM_SuggestMaterials(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(SuggestMaterials("polyethelene"));
}
BENCHMARK(BM_SuggestMaterials);

void BM_MakeMaterial(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(MakeMaterial("mylar"));
}
BENCHMARK(BM_MakeMaterial);

void BM_KindOf(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(KindOf("300um"));
}
BENCHMARK(BM_KindOf);

void BM_SearchMaterials(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(SearchMaterials("iodide"));
}
BENCHMARK(BM_SearchMaterials);

}  // namespace

BENCHMARK_MAIN();
