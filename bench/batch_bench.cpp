// One case of `ravost batch` as the runner hands it to a thread: a JSON line parsed, the
// three-layer stack traversed, the result line written. Argument 1: with the spread
// columns (the default of a stack case); 0: "spread":false, the mean values alone.
//   cmake --build <build> --target batch_bench && <build>/bench/batch_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "ravost/cli/batch.h"

namespace {

// On a shared machine noise only adds time: the fastest repetition shows the code.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void BM_BatchStackCase(benchmark::State& state) {
  const std::string spread = state.range(0) ? "" : ",\"spread\":false";
  // Each line held with the room the runner leaves after a line.
  std::vector<std::string> texts;
  std::vector<std::string_view> lines;
  for (int i = 0; i < 1000; ++i)
    texts.push_back("{\"command\":\"stack\",\"ion\":\"12C\",\"energy\":\"" + std::to_string(60.0 + 0.19 * i) +
                    "MeV\",\"layers\":[\"mylar 2um\",\"isobutane 50mbar 6cm\",\"Si 300um\"]" + spread + "}");
  for (std::string& t : texts) {
    const std::size_t size = t.size();
    t.append(ravost::batch::kLinePadding, ' ');
    lines.emplace_back(t.data(), size);
  }
  const ravost::batch::Handler handler = ravost::cli::MakeCaseHandler();
  std::string out;
  std::size_t i = 0;
  for (auto _ : state) {
    out.clear();
    handler(lines[i], i + 1, out);
    benchmark::DoNotOptimize(out.data());
    i = (i + 1) % lines.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BatchStackCase)->ComputeStatistics("min", Fastest)->Arg(1)->Arg(0);

}  // namespace

BENCHMARK_MAIN();
