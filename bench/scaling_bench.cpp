// How far this machine scales from one core to all of them, and where `ravost batch`
// stands against it.
//
// The machine's own ceiling, with no memory traffic at all:
//   BM_Throughput/T  eight independent multiply-add chains and an integer hash, bound by
//                    the core's arithmetic throughput (the kind of work a batch case is);
//   BM_Latency/T     one dependent multiply-add chain, bound by the latency of the
//                    arithmetic, which leaves most of a core's units idle;
//   BM_Memory/T      for comparison, memory traffic alone: each thread copies 256 KiB a
//                    unit between two buffers of its own of 16 MiB each (past every cache);
//   BM_Cases/T       the batch's own case handler, 50 stack cases a unit, the same 1,000
//                    lines over and over (they stay in the core's cache): the cases without
//                    the files, the chunks and the runner.
// Both share out work units of about 0.1 ms from one counter, `T` threads at once; the work
// is T times that of one thread, so the time of T threads against that of one is the share
// of linear scaling. (BM_ThroughputFixed: each thread does its own equal share, so the
// slowest thread sets the time.)
//
// The program, 1,000,000 three-layer stack cases of bench/batch_cases.sh, output to
// /dev/null:
//   BM_BatchOneCore      `ravost batch -j 1` on all of them;
//   BM_BatchAllCores     `ravost batch` (one worker a core);
//   BM_BatchSlices       the cases cut into one slice a core, one `ravost batch -j 1` process
//                        a slice, all at once: the same work with nothing shared between
//                        the processes but the machine;
//   BM_BatchOneSlice     one of those slices alone;
//   BM_BatchToFile/T     `ravost batch -j T` writing a new file (570 MB), removed after the run.
//
// Every iteration is one whole run; its wall-clock time is the reported time. Counters:
// cpu_s the cpu seconds of the run (user and system, of this process's threads or of the
// child processes), steal_s the time the host did not run this machine's vCPUs while they
// had work (the kernel's "steal", all vCPUs), others_s the cpu seconds of everything else on
// the machine in the same interval, load the one-minute load average at the start.
//
//   cmake --build build --target scaling_bench
//   build/bench/scaling_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
//   bench/scaling_report.py build/bench/scaling_bench   (the shares of linear, run by run)
//
// RAVOST=path runs another ravost build; SCALING_THREADS=n another number of cores.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ravost/cli/batch.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

unsigned Cores() {
  if (const char* n = std::getenv("SCALING_THREADS"); n && std::atoi(n) > 0) return static_cast<unsigned>(std::atoi(n));
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

// The machine's cpu accounting (/proc/stat, first line), in seconds.
struct MachineTimes {
  double busy = 0, steal = 0;
  static MachineTimes Now() {
    MachineTimes t;
    std::ifstream in("/proc/stat");
    std::string cpu;
    unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
    in >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal;
    const double hz = static_cast<double>(::sysconf(_SC_CLK_TCK));
    t.busy = static_cast<double>(user + nice + system + irq + softirq) / hz;
    t.steal = static_cast<double>(steal) / hz;
    return t;
  }
};

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); }
double CpuSeconds(const rusage& u) { return Seconds(u.ru_utime) + Seconds(u.ru_stime); }

double OwnCpu() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return CpuSeconds(u);
}

double LoadAverage() {
  double load = 0;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = 0;
    std::fclose(f);
  }
  return load;
}

// Times one run of `body` (which returns its cpu seconds) and sets the counters.
template <class Body>
void TimeRun(benchmark::State& state, Body body) {
  for (auto _ : state) {
    const double load = LoadAverage();
    const MachineTimes before = MachineTimes::Now();
    const auto start = Clock::now();
    const double cpu = body();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const MachineTimes after = MachineTimes::Now();
    if (cpu < 0) return;  // body reported the error
    state.SetIterationTime(wall);
    state.counters["cpu_s"] = cpu;
    state.counters["steal_s"] = after.steal - before.steal;
    state.counters["others_s"] = std::max(0.0, after.busy - before.busy - cpu);
    state.counters["load"] = load;
  }
}

// --- The machine: arithmetic with no memory traffic -------------------------------------

// The empty asm keeps each chain in its own register: no chain folded or vectorised away.
#define KEEP(x) asm volatile("" : "+x"(x))

double ThroughputUnit(std::uint64_t& h) {
  double a0 = 1.0, a1 = 1.1, a2 = 1.2, a3 = 1.3, a4 = 1.4, a5 = 1.5, a6 = 1.6, a7 = 1.7;
  const double m = 0.999999, c = 1e-6;
  for (int i = 0; i < 32000; ++i) {
    a0 = a0 * m + c, a1 = a1 * m + c, a2 = a2 * m + c, a3 = a3 * m + c;
    a4 = a4 * m + c, a5 = a5 * m + c, a6 = a6 * m + c, a7 = a7 * m + c;
    KEEP(a0); KEEP(a1); KEEP(a2); KEEP(a3); KEEP(a4); KEEP(a5); KEEP(a6); KEEP(a7);
    h ^= h >> 29;
    h *= 0xbf58476d1ce4e5b9ull;
  }
  return a0 + a1 + a2 + a3 + a4 + a5 + a6 + a7;
}

double LatencyUnit(std::uint64_t&) {
  double a = 1.0;
  const double m = 0.999999, c = 1e-6;
  for (int i = 0; i < 40000; ++i) {
    a = a * m + c;
    KEEP(a);
  }
  return a;
}

// A thread's two buffers for BM_Memory and where its copying stands in them.
struct CopyBuffers {
  static constexpr std::size_t kBytes = 16 << 20, kPiece = 64 << 10;
  std::vector<char> from = std::vector<char>(kBytes, 1), to = std::vector<char>(kBytes, 2);
  std::size_t at = 0;
};

double MemoryUnit(std::uint64_t& h) {
  thread_local CopyBuffers b;
  for (int i = 0; i < 4; ++i) {
    std::memcpy(b.to.data() + b.at, b.from.data() + b.at, CopyBuffers::kPiece);
    b.at = (b.at + CopyBuffers::kPiece) % CopyBuffers::kBytes;
  }
  h += static_cast<unsigned char>(b.to[b.at]);
  return 0;
}

// The batch's handler with 1,000 stack cases of the kind bench/batch_cases.sh writes.
struct CaseLines {
  std::vector<std::string> texts;
  std::vector<std::string_view> lines;
  CaseLines() {
    for (int i = 0; i < 1000; ++i)
      texts.push_back("{\"command\":\"stack\",\"ion\":\"12C\",\"energy\":\"" + std::to_string(60.0 + 0.19 * i) +
                      "MeV\",\"layers\":[\"mylar 2um\",\"isobutane 50mbar 6cm\",\"Si 300um\"],\"spread\":false}");
    for (std::string& t : texts) {
      const std::size_t size = t.size();
      t.append(ravost::batch::kLinePadding, ' ');
      lines.emplace_back(t.data(), size);
    }
  }
};
const CaseLines kCaseLines;

double CasesUnit(std::uint64_t& h) {
  thread_local const ravost::batch::Handler handler = ravost::cli::MakeCaseHandler();
  thread_local std::string out;
  for (int i = 0; i < 50; ++i) {
    out.clear();
    const std::size_t k = h++ % kCaseLines.lines.size();
    handler(kCaseLines.lines[k], k + 1, out);
  }
  return static_cast<double>(out.size());
}

constexpr unsigned kUnitsPerThread = 3000;  // about 0.3 s of one thread

// `threads` threads do threads × kUnitsPerThread units: taken from one counter, or each its
// own share (`fixed`). Returns the process's cpu seconds over the run.
template <class Unit>
double RunKernel(unsigned threads, bool fixed, Unit unit) {
  const double cpu0 = OwnCpu();
  const std::uint64_t total = static_cast<std::uint64_t>(threads) * kUnitsPerThread;
  std::atomic<std::uint64_t> next{0};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      std::uint64_t h = t + 1;
      double sum = 0;
      if (fixed) {
        for (unsigned k = 0; k < kUnitsPerThread; ++k) sum += unit(h);
      } else {
        while (next.fetch_add(1, std::memory_order_relaxed) < total) sum += unit(h);
      }
      benchmark::DoNotOptimize(sum);
      benchmark::DoNotOptimize(h);
    });
  for (std::thread& t : pool) t.join();
  return OwnCpu() - cpu0;
}

void BM_Throughput(benchmark::State& state) {
  TimeRun(state, [&] { return RunKernel(static_cast<unsigned>(state.range(0)), false, ThroughputUnit); });
}
void BM_ThroughputFixed(benchmark::State& state) {
  TimeRun(state, [&] { return RunKernel(static_cast<unsigned>(state.range(0)), true, ThroughputUnit); });
}
void BM_Latency(benchmark::State& state) {
  TimeRun(state, [&] { return RunKernel(static_cast<unsigned>(state.range(0)), false, LatencyUnit); });
}
void BM_Cases(benchmark::State& state) {
  TimeRun(state, [&] { return RunKernel(static_cast<unsigned>(state.range(0)), false, CasesUnit); });
}
void BM_Memory(benchmark::State& state) {
  TimeRun(state, [&] { return RunKernel(static_cast<unsigned>(state.range(0)), false, MemoryUnit); });
}

// --- The program -------------------------------------------------------------------------

std::string Program() {
  if (const char* p = std::getenv("RAVOST"); p && *p) return p;
  return RAVOST_PROGRAM;
}

// 1,000,000 cases and the same cut into one slice a core, in a scratch folder.
struct Cases {
  fs::path dir, all;
  std::vector<fs::path> slices;
  Cases() {
    std::string pattern = (fs::temp_directory_path() / "scaling-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
    dir = pattern;
    all = dir / "cases-mean.jsonl";
    const std::string make = std::string("'") + BATCH_CASES_SCRIPT + "' 1000000 mean > '" + all.string() + "'";
    if (std::system(make.c_str()) != 0) throw std::runtime_error("cannot write the cases: " + make);
    std::ifstream in(all, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(std::move(line));
    const unsigned n = Cores();
    for (unsigned s = 0; s < n; ++s) {
      slices.push_back(dir / ("part." + std::to_string(s)));
      std::ofstream out(slices.back(), std::ios::binary);
      for (std::size_t i = lines.size() * s / n; i < lines.size() * (s + 1) / n; ++i) out << lines[i] << '\n';
    }
  }
  ~Cases() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

const Cases& TheCases() {
  static const Cases cases;
  return cases;
}

pid_t Start(const std::vector<std::string>& args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Runs the processes side by side; their cpu seconds, or -1 (the state told) when one
// could not start or did not exit 0.
double RunProcesses(benchmark::State& state, const std::vector<std::vector<std::string>>& runs) {
  std::vector<pid_t> pids;
  for (const auto& args : runs) pids.push_back(Start(args));
  double cpu = 0;
  std::string error;
  for (pid_t pid : pids) {
    if (pid < 0) {
      error = "cannot start " + runs.front().front();
      continue;
    }
    int status = 0;
    rusage u{};
    if (::wait4(pid, &status, 0, &u) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      error = "a run of " + runs.front().front() + " failed";
    cpu += CpuSeconds(u);
  }
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return -1;
  }
  return cpu;
}

std::vector<std::string> Batch(const fs::path& input, const char* threads, const std::string& output = "/dev/null") {
  std::vector<std::string> args{Program(), "batch", input.string(), "-o", output, "--no-progress"};
  if (threads) args.insert(args.begin() + 2, {"-j", threads});
  return args;
}

void BM_BatchOneCore(benchmark::State& state) {
  const Cases& c = TheCases();
  TimeRun(state, [&] { return RunProcesses(state, {Batch(c.all, "1")}); });
}
void BM_BatchAllCores(benchmark::State& state) {
  const Cases& c = TheCases();
  TimeRun(state, [&] { return RunProcesses(state, {Batch(c.all, nullptr)}); });
}
void BM_BatchSlices(benchmark::State& state) {
  const Cases& c = TheCases();
  std::vector<std::vector<std::string>> runs;
  for (const fs::path& s : c.slices) runs.push_back(Batch(s, "1"));
  TimeRun(state, [&] { return RunProcesses(state, runs); });
}
void BM_BatchOneSlice(benchmark::State& state) {
  const Cases& c = TheCases();
  TimeRun(state, [&] { return RunProcesses(state, {Batch(c.slices.front(), "1")}); });
}

void BM_BatchToFile(benchmark::State& state) {
  const Cases& c = TheCases();
  const std::string threads = std::to_string(state.range(0));
  const fs::path out = c.dir / "results.jsonl";
  TimeRun(state, [&] { return RunProcesses(state, {Batch(c.all, threads.c_str(), out.string())}); });
  std::error_code ignored;
  fs::remove(out, ignored);
}

void Register() {
  const int n = static_cast<int>(Cores());
  for (auto* b : {benchmark::RegisterBenchmark("BM_Throughput", BM_Throughput),
                  benchmark::RegisterBenchmark("BM_ThroughputFixed", BM_ThroughputFixed),
                  benchmark::RegisterBenchmark("BM_Latency", BM_Latency),
                  benchmark::RegisterBenchmark("BM_Memory", BM_Memory),
                  benchmark::RegisterBenchmark("BM_Cases", BM_Cases)})
    b->Arg(1)->Arg(n)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
  for (auto* b : {benchmark::RegisterBenchmark("BM_BatchOneCore", BM_BatchOneCore),
                  benchmark::RegisterBenchmark("BM_BatchAllCores", BM_BatchAllCores),
                  benchmark::RegisterBenchmark("BM_BatchSlices", BM_BatchSlices),
                  benchmark::RegisterBenchmark("BM_BatchOneSlice", BM_BatchOneSlice)})
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_BatchToFile", BM_BatchToFile)
      ->Arg(1)
      ->Arg(n)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
