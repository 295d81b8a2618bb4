// Start-up of the two programs as whole processes: `ravost --version`, `kintab --version`
// and a headless ravost session that defines water, shows its range table and writes it
// to a .tab file. Each iteration starts the program, waits for its end and checks its exit
// status; the time is wall-clock time.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Starts `argv` with its output on /dev/null in `dir`; its exit status (-1 when it did
// not end normally).
int RunProcess(const std::vector<std::string>& args, const fs::path& dir) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  fs::current_path(here);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A scratch folder holding the session's key file; the table is written into it.
struct Scratch {
  fs::path dir;
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "startup-bench-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
    // Water as 2 H + 1 O, a solid, the Tabulate item, the table of material 1, written
    // to He-4.tab, Esc.
    std::ofstream(dir / "water.keys", std::ios::binary)
        << "1\n2\nn\n2 1 1.008\n1 8 16\n<Right><Right><Right>\n100\n<Left>\n"
           "<Right><Right><Right><Right>\n1\n<Ctrl-Q>\n<Esc>";
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

// With `tableOnDisk`, the table the run will replace is written out to the disk first,
// outside the timing.
void Run(benchmark::State& state, const std::vector<std::string>& args, bool tableOnDisk = false) {
  static const Scratch scratch;
  for (auto _ : state) {
    if (tableOnDisk) {
      state.PauseTiming();
      if (const int fd = ::open((scratch.dir / "He-4.tab").c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        ::fdatasync(fd);
        ::close(fd);
      }
      state.ResumeTiming();
    }
    if (const int status = RunProcess(args, scratch.dir); status != 0) {
      state.SkipWithError(("exit status " + std::to_string(status)).c_str());
      break;
    }
  }
}

// The floor: a process that does nothing, started and waited for in the same way. On a
// machine whose cores change speed, it tells a slow round from a slower program.
void BM_EmptyProcess(benchmark::State& state) { Run(state, {"/bin/true"}); }
void BM_RavostVersion(benchmark::State& state) { Run(state, {RAVOST_PROGRAM, "--version"}); }
void BM_KintabVersion(benchmark::State& state) { Run(state, {KINTAB_PROGRAM, "--version"}); }
void BM_RavostWaterTable(benchmark::State& state) {
  Run(state, {RAVOST_PROGRAM, "--keys", "water.keys"});
}

// The same session replacing a table written earlier, whose data are on the disk by then
// (as for any table written more than a few seconds before). Back to back, as above, each
// run replaces the table of the run just before, while the disk still writes it out.
void BM_RavostWaterTableOverOlder(benchmark::State& state) {
  Run(state, {RAVOST_PROGRAM, "--keys", "water.keys"}, true);
}

BENCHMARK(BM_EmptyProcess)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RavostVersion)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KintabVersion)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RavostWaterTable)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RavostWaterTableOverOlder)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
