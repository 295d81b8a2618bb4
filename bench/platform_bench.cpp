// The machine's console and text bookkeeping on the graphics screen: the cost of one
// console cell written, or one character drawn, with the screen already full of texts.
// Before the glyphs were indexed by position each write searched them all (a full
// screen holds about 2400).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/machine.h"

namespace {

class NoHost : public pc::Host {
 public:
  void WaitForKey(pc::Machine&) override {}
  void PollKeys(pc::Machine&) override {}
  void Sleep(pc::Machine&, int) override {}
};

struct Screen {
  NoHost host;
  pc::Machine m{host};
  explicit Screen(int filledRows) {
    int driver = pc::kDetect, mode = 0;
    m.InitGraph(driver, mode, "");
    m.TextColor(14);
    for (int row = 1; row <= filledRows && row <= 25; ++row) {
      m.GotoXY(1, row);
      m.Write(std::string(79, 'x'));
    }
    m.SetColor(15);
    for (int y = 400; y < 470; y += 8) m.OutTextXY(0, y, std::string(80, 'y'));
  }
};

// One console cell rewritten, on a screen with range(0) full rows of texts.
void BM_ConsoleCell(benchmark::State& state) {
  Screen s(static_cast<int>(state.range(0)));
  s.m.Window(1, 1, 80, 25);
  int col = 1;
  for (auto _ : state) {
    s.m.GotoXY(col, 12);
    s.m.Write('z');
    col = col % 79 + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConsoleCell)->Arg(0)->Arg(12)->Arg(25);

// One nine-character text drawn with OutTextXY over the same screen.
void BM_OutText(benchmark::State& state) {
  Screen s(static_cast<int>(state.range(0)));
  int x = 0;
  for (auto _ : state) {
    s.m.OutTextXY(x, 300, "Tabulate ");
    x = (x + 8) % 560;
  }
  state.SetItemsProcessed(state.iterations() * 9);
}
BENCHMARK(BM_OutText)->Arg(0)->Arg(25);

// The cell view of a full screen (what the terminal draws from).
void BM_CellView(benchmark::State& state) {
  Screen s(25);
  for (auto _ : state) benchmark::DoNotOptimize(s.m.Cells());
}
BENCHMARK(BM_CellView);

}  // namespace

BENCHMARK_MAIN();
