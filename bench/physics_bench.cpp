// Timing of the physics core: one stopping call, one residual-energy search through a
// layer that the ion crosses, a five-layer traverse from freshly prepared materials, and
// a whole 48-row range table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <vector>
#include <initializer_list>

#include "ravost/calc_state.h"
#include "ravost/residual.h"
#include "ravost/stopping.h"

namespace {

using namespace ravost;

double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

class SilentSpeaker : public Speaker {
 public:
  void Sound(int) override {}
  void NoSound() override {}
};

struct Line {
  float proportion;
  int z;
  float a;
};

void Fill(Material& m, std::initializer_list<Line> lines, float density) {
  m.elementCount = static_cast<std::int16_t>(lines.size());
  int k = 1;
  for (const Line& l : lines) {
    m.elements[k].proportion = l.proportion;
    m.elements[k].z = static_cast<std::int16_t>(l.z);
    m.elements[k].a = l.a;
    ++k;
  }
  m.density = density;
  m.solid = 1;
}

// Material 1 water, 2 a five-element plastic-like mixture, 3 aluminium, 4 gold, 5 argon gas.
void FillMaterials(CalcState& s) {
  Fill(s.materials[1], {{2, 1, 1.008f}, {1, 8, 16}}, 1.0f);
  Fill(s.materials[2], {{8, 1, 1.008f}, {5, 6, 12}, {1, 7, 14}, {2, 8, 16}, {0.1f, 17, 35.45f}},
       1.2f);
  Fill(s.materials[3], {{1, 13, 26.98f}}, 2.7f);
  Fill(s.materials[4], {{1, 79, 196.97f}}, 19.3f);
  Fill(s.materials[5], {{1, 18, 39.95f}}, 0.00166f);
}

void PrepareAll(CalcState& s) {
  for (int m = 1; m <= 5; ++m) PrepareMaterial(s.materials[m], m == 5);
}

CalcState MakeState(int z, int a) {
  CalcState s;
  FillMaterials(s);
  PrepareAll(s);
  s.zIon = static_cast<std::int16_t>(z);
  s.aIon = static_cast<std::int16_t>(a);
  UpdateProjectile(s);
  s.materialCount = 5;
  return s;
}

constexpr std::array<std::array<int, 2>, 3> kIons{{{1, 1}, {2, 4}, {92, 238}}};
constexpr std::array<const char*, 3> kIonNames{"H-1", "He-4", "U-238"};
constexpr std::array<float, 4> kEnergies{0.05f, 0.5f, 3.0f, 50.0f};  // MeV/u

// Args: ion, energy (0 below 0.1 MeV/u, then one per fit set), material (1 water, 2 five
// elements).
void BM_Stopping(benchmark::State& bs) {
  const auto ion = kIons[static_cast<std::size_t>(bs.range(0))];
  const float e = kEnergies[static_cast<std::size_t>(bs.range(1))];
  const int m = static_cast<int>(bs.range(2));
  CalcState s = MakeState(ion[0], ion[1]);
  float r = 0, st = 0, rel = 0;
  for (auto _ : bs) {
    Stopping(s, e, m, r, st, rel);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(st);
    benchmark::DoNotOptimize(rel);
  }
  bs.SetLabel(std::string(kIonNames[static_cast<std::size_t>(bs.range(0))]) + " E/A " +
              std::to_string(e) + (m == 2 ? " five elements" : " water"));
}
BENCHMARK(BM_Stopping)->ComputeStatistics("min", Fastest)->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3}, {1, 2}});

// A layer that the ion crosses: args ion, material, energy (MeV total), thickness (mg/cm^2).
struct LayerCase {
  int ion;
  int material;
  float energy;
  float thickness;
};
constexpr std::array<LayerCase, 5> kLayers{{{0, 1, 10, 100},      // protons, 3.88 MeV left
                                            {1, 2, 50, 60},       // He-4 in the mixture
                                            {2, 4, 2000, 5},      // U-238 in gold
                                            {0, 1, 10, 0.1f},     // too thin: no bracket
                                            {2, 3, 1500, 2}}};    // U-238 in aluminium

void BM_ResidualEnergy(benchmark::State& bs) {
  const LayerCase& c = kLayers[static_cast<std::size_t>(bs.range(0))];
  const auto ion = kIons[static_cast<std::size_t>(c.ion)];
  CalcState s = MakeState(ion[0], ion[1]);
  SilentSpeaker speaker;
  float out = 0;
  for (auto _ : bs) {
    out = ResidualEnergy(s, c.energy, c.thickness, c.material, speaker);
    benchmark::DoNotOptimize(out);
  }
  bs.SetLabel(std::string(kIonNames[static_cast<std::size_t>(c.ion)]) + " " +
              std::to_string(c.energy) + " MeV -> " + std::to_string(out) + " MeV");
}
BENCHMARK(BM_ResidualEnergy)->ComputeStatistics("min", Fastest)->DenseRange(0, 4);

// Five layers, each crossed, with all five materials prepared afresh every time.
void BM_Traverse(benchmark::State& bs) {
  CalcState s = MakeState(2, 4);
  const std::array<float, 6> thickness{0, 20, 30, 200, 150, 0.05f};  // mg/cm^2, material 1..5
  SilentSpeaker speaker;
  float e = 0;
  for (auto _ : bs) {
    FillMaterials(s);
    PrepareAll(s);
    e = 200;  // MeV, He-4
    for (int m = 1; m <= 5; ++m) e = ResidualEnergy(s, e, thickness[static_cast<std::size_t>(m)], m, speaker);
    benchmark::DoNotOptimize(e);
  }
  bs.SetLabel("He-4 200 MeV -> " + std::to_string(e) + " MeV");
}
BENCHMARK(BM_Traverse)->ComputeStatistics("min", Fastest);

// The 48-row range table: E/A from 0.25 in steps of 0.25, the step times 8 every 12 rows.
void BM_RangeTable(benchmark::State& bs) {
  const auto ion = kIons[static_cast<std::size_t>(bs.range(0))];
  CalcState s = MakeState(ion[0], ion[1]);
  const int m = static_cast<int>(bs.range(1));
  for (auto _ : bs) {
    float e = 0.25f, step = 0.25f;
    for (int row = 0; row < 48; ++row) {
      float r = 0, st = 0, rel = 0;
      Stopping(s, e, m, r, st, rel);
      benchmark::DoNotOptimize(r);
      benchmark::DoNotOptimize(st);
      benchmark::DoNotOptimize(rel);
      e += step;
      if (row % 12 == 11) step *= 8;
    }
  }
  bs.SetLabel(std::string(kIonNames[static_cast<std::size_t>(bs.range(0))]) +
              (m == 2 ? " five elements" : " water"));
}
BENCHMARK(BM_RangeTable)->ComputeStatistics("min", Fastest)->ArgsProduct({{0, 1, 2}, {1, 2}});

void BM_PrepareMaterial(benchmark::State& bs) {
  CalcState s;
  FillMaterials(s);
  for (auto _ : bs) {
    PrepareMaterial(s.materials[2], false);
    benchmark::DoNotOptimize(s.materials[2].cache.constants);
  }
  bs.SetLabel("five elements");
}
BENCHMARK(BM_PrepareMaterial)->ComputeStatistics("min", Fastest);

void BM_UpdateProjectile(benchmark::State& bs) {
  CalcState s;
  s.zIon = 92;
  s.aIon = 238;
  for (auto _ : bs) {
    UpdateProjectile(s);
    benchmark::DoNotOptimize(s.ionConstants);
  }
}
BENCHMARK(BM_UpdateProjectile)->ComputeStatistics("min", Fastest);

}  // namespace

// Shared machines add noise in one direction only: with --benchmark_repetitions the
// fastest repetition is reported beside the mean and median.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
