// Whole runs of the built program: a session piped into standard input, standard
// output, standard error, the printer file and the exit status compared with what an
// independent calculation gives (data/reference.py wrote the expected files).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// A fresh working folder per run, so that the default printer file can be looked for.
class Workdir {
 public:
  Workdir() {
    std::string pattern = ::testing::TempDir() + "kintab_cli_XXXXXX";
    char* made = mkdtemp(pattern.data());
    if (made != nullptr) path_ = made;
  }
  ~Workdir() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Runs kintab in `dir` with `args`, `input` written into a pipe on its standard input.
Result RunKintab(const Workdir& dir, const std::string& input, std::vector<std::string> args = {}) {
  Result r;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return r;
  const std::string outPath = dir.File(".stdout");
  const std::string errPath = dir.File(".stderr");
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[1]);
    dup2(pipeFds[0], 0);
    close(pipeFds[0]);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    std::vector<char*> argv;
    std::string program = KINTAB_BINARY;
    argv.push_back(program.data());
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(pipeFds[0]);
  std::size_t done = 0;
  while (done < input.size()) {
    const ssize_t n = write(pipeFds[1], input.data() + done, input.size() - done);
    if (n <= 0) break;  // the program ended without reading everything
    done += static_cast<std::size_t>(n);
  }
  close(pipeFds[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  r.out = ReadFile(outPath);
  r.err = ReadFile(errPath);
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  return r;
}

std::string Data(const std::string& name) { return ReadFile(std::string(KINTAB_TEST_DATA) + "/" + name); }

class WholeRun : public ::testing::TestWithParam<const char*> {};

TEST_P(WholeRun, MatchesTheIndependentCalculationByteForByte) {
  const std::string name = GetParam();
  const bool printer = name.rfind("printer", 0) == 0;
  Workdir dir;
  ASSERT_FALSE(dir.path().empty());
  const Result r = RunKintab(dir, Data(name + ".in"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, Data(name + ".out"));
  EXPECT_EQ(r.err, Data(name + ".err"));
  if (printer) {
    EXPECT_EQ(ReadFile(dir.File("kintab.prn")), Data(name + ".prn"));
  } else {
    EXPECT_FALSE(Exists(dir.File("kintab.prn"))) << "a terminal run leaves no printer file";
  }
}

INSTANTIATE_TEST_SUITE_P(Sessions, WholeRun,
                         ::testing::Values("printer_elastic", "printer_systematics",
                                           "terminal_two_sweeps", "terminal_qgg"));

TEST(WholeRun, PrinterPathOption) {
  Workdir dir;
  const std::string path = dir.File("table.txt");
  const Result r = RunKintab(dir, Data("printer_elastic.in"), {"--printer", path});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(path), Data("printer_elastic.prn"));
  EXPECT_EQ(r.err, "kintab: printer output written to " + path + "\n");
  EXPECT_FALSE(Exists(dir.File("kintab.prn")));
}

TEST(WholeRun, PausesWithoutKeysDoNotHang) {
  // The keys for the pauses left out: the input has ended, so nothing waits.
  Workdir dir;
  std::string input = Data("terminal_qgg.in");
  input.erase(input.find_last_of('T') + 1);
  const Result r = RunKintab(dir, input);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, Data("terminal_qgg.out"));
}

struct ExitCase {
  const char* name;
  const char* input;
  std::vector<std::string> args;
  int status;
  const char* err;  // expected in standard error
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class ExitStatus : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitStatus, ReportsAndEndsBeforeAnyResult) {
  const ExitCase& c = GetParam();
  Workdir dir;
  const Result r = RunKintab(dir, c.input, c.args);
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("E1="), std::string::npos) << "no result may be written";
  EXPECT_FALSE(Exists(dir.File("kintab.prn")));
}

const char* const kShowcase = "1 100 12 197 0 85 209 10\n0.0609\nP";

INSTANTIATE_TEST_SUITE_P(
    Cases, ExitStatus,
    ::testing::Values(
        ExitCase{"NotANumber", "1 100 abc\n", {}, 106,
                 "kintab: error 106: \"abc\" is not a number (reading M1)"},
        ExitCase{"EmptyInput", "", {}, 100, "kintab: error 100: input ended"},
        ExitCase{"EndBeforeDevice", "1 100 12 197 0 85 209 10\n0.0609\n", {}, 100,
                 "waiting for the key T or P"},
        ExitCase{"PrinterDirectoryMissing", kShowcase, {"--printer", "/nonexistent-dir/x.prn"}, 4,
                 "kintab: error 4: cannot open the printer \"/nonexistent-dir/x.prn\": No such "
                 "file or directory"},
        ExitCase{"PrinterIsADirectory", kShowcase, {"--printer", "/"}, 4, "Is a directory"},
        ExitCase{"PrinterFull", kShowcase, {"--printer", "/dev/full"}, 101,
                 "kintab: error 101: cannot write to the printer \"/dev/full\": No space left"},
        ExitCase{"TooManyRatios", "11 100 12 197 0 85 209 10\n", {}, 3, "N = 11 is not allowed"},
        ExitCase{"PrQOutOfSet", "1 100 12 197 5 85 209 10\n", {}, 3, "PrQ = 5"},
        ExitCase{"StepZero", "1 100 12 197 0 85 209 0\n", {}, 3, "step = 0"},
        ExitCase{"RatioNegative", "1 100 12 197 0 85 209 10\n-0.5\nP", {}, 3, "R(1) = -0.5"},
        ExitCase{"QggNoEnergyLeft", "1 100 12 197 -1 85 209 10\n-1e3\n", {}, 3, "Qgg = -1000"},
        // Values whose computation would overflow somewhere are refused, naming the value.
        ExitCase{"SquareOfK3Overflows", "1 100 12 1e-320 0 85 209 10\n0.0609\nP", {}, 3,
                 "R(1) = 0.0609 cannot be tabulated with these values: K3^2 = inf"},
        ExitCase{"SquareOfK3OverflowsWithSystematics", "1 1000 400 500 1 0 133 2\n5e157\nP", {}, 3,
                 "R(1) = 5e+157 cannot be tabulated with these values: K3^2 = inf"},
        ExitCase{"ProductE1M2Overflows", "1 1e308 12 197 -1 85 209 10\n0\n", {}, 3,
                 "E1 * M2 = 1e+308 * 197 (in E11 = E1 M2 / (M1 + M2)) overflows"},
        ExitCase{"StepGivesTooManyRows", "1 100 12 197 0 85 209 1e-7\n0.0609\nP", {}, 3,
                 "step = 1e-07 is too small: 1800000001 rows per sweep for R(1)"},
        ExitCase{"UnknownOption", "", {"--colour"}, 2, "--colour"},
        ExitCase{"StrayArgument", "", {"extra"}, 2, "extra"}),
    [](const auto& info) { return std::string(info.param.name); });

// Standard input that cannot be read (a folder) is not an input that ended.
TEST(WholeRun, UnreadableInputIsSaidSo) {
  Workdir dir;
  const pid_t pid = fork();
  if (pid == 0) {
    const int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    dup2(folder, 0);
    const int err = open(dir.File(".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    const int out = open("/dev/null", O_WRONLY);
    dup2(out, 1);
    execl(KINTAB_BINARY, KINTAB_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 100);
  EXPECT_EQ(ReadFile(dir.File(".stderr")),
            "kintab: error 100: cannot read the input: Is a directory (reading N)\n");
}

// A FIFO as printer is refused at once instead of waiting for a reader for ever.
TEST(WholeRun, PrinterThatIsAFifo) {
  Workdir dir;
  const std::string fifo = dir.File("lp");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const Result r = RunKintab(dir, kShowcase, {"--printer", fifo});
  EXPECT_EQ(r.status, 4);
  EXPECT_NE(r.err.find("neither a regular file nor a character device"), std::string::npos) << r.err;

}

TEST(CommandLine, HelpAndVersion) {
  Workdir dir;
  const Result help = RunKintab(dir, "", {"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* text : {"--printer", "kintab.prn", "--version", "Exit codes", "106", "100",
                           "101"}) {
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  }
  const Result version = RunKintab(dir, "", {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("kintab ") + NT_VERSION + "\n");
}

// ---- kintab reaction and kintab ratios ----------------------------------------------

std::string WithoutCarriageReturns(std::string s) {
  std::erase(s, '\r');
  return s;
}

// The numbers of one CSV column (after the "#" lines and the header).
std::vector<double> CsvColumn(const std::string& csv, const std::string& name) {
  std::istringstream in(csv);
  std::vector<std::string> header;
  std::vector<double> values;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::stringstream cellStream(line);
    for (std::string cell; std::getline(cellStream, cell, ',');) cells.push_back(cell);
    if (header.empty()) {
      header = cells;
      continue;
    }
    for (std::size_t i = 0; i < header.size() && i < cells.size(); ++i)
      if (header[i] == name) values.push_back(std::stod(cells[i]));
  }
  return values;
}

TEST(Commands, RatiosWritesTheDialoguesBlocks) {
  // Two ratios, one with two sweeps (K3 > 1) and a form feed, the systematics for TKER.
  Workdir dir;
  const Result dialogue = RunKintab(dir, "2 100 12 197 1 85 209 15\n30\n0.0609\nP");
  ASSERT_EQ(dialogue.status, 0) << dialogue.err;
  const Result ratios = RunKintab(dir, "", {"ratios", "--e1", "100", "--m1", "12", "--m2", "197", "--prq", "1",
                                            "--z", "85", "--a", "209", "--ratio", "30", "--ratio",
                                            "0.0609", "--step", "15"});
  ASSERT_EQ(ratios.status, 0) << ratios.err;
  EXPECT_EQ(ratios.out, WithoutCarriageReturns(ReadFile(dir.File("kintab.prn"))));
  EXPECT_NE(ratios.out.find('\f'), std::string::npos);
  // The same rows as a table: one per row of the blocks.
  const Result csv = RunKintab(dir, "", {"ratios", "--e1", "100", "--m1", "12", "--m2", "197", "--prq", "1",
                                         "--z", "85", "--a", "209", "--ratio", "30", "--ratio", "0.0609",
                                         "--step", "15", "--format", "csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  std::size_t rows = 0;
  std::istringstream lines(ratios.out);
  for (std::string line; std::getline(lines, line);)
    rows += line.size() >= 44 && line[0] != ':' && line[20] == ':' && line[43] == ':';
  EXPECT_GT(rows, 15u);
  EXPECT_EQ(CsvColumn(csv.out, "E3").size(), rows);
}

TEST(Commands, ExitStatusAndMessages) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{"reaction", "12C(d,p)14C", "--energy", "15MeV"}, 2, "does not conserve charge"},
      {{"reaction", "12C(d,p)", "--energy", "15 parsec"}, 2, "\"parsec\" is not an energy unit"},
      {{"reaction", "12C(d,p)", "--energy", "15", "--angles", "0:200:10"}, 2, "outside 0..180"},
      {{"reaction", "12C(d,p)", "--energy", "15", "--format", "tab"}, 2, "not a format of kintab"},
      {{"reaction", "9Be(p,d)8Be", "--energy", "20MeV"}, 2, "8Be is unbound"},
      {{"reaction", "12C(d,p)"}, 2, "--energy is required"},
      {{"reaction", "12C(d,p)", "--energy", "15", "--measured-energy", "12"}, 2, "needs --angle"},
      {{"reaction", "7Li(p,n)", "--energy", "1.8MeV"}, 3,
       "below the threshold of 7Li(p,n)7Be: the reaction needs more than 1.8805"},
      {{"reaction", "12C(d,p)", "--energy", "15", "-o", "/nonexistent/x.csv"}, 4, "/nonexistent"},
      {{"reaction", "12C(d,p)", "--energy", "15", "--target-layer", "carbn 1mg/cm2"}, 2, "no material named"},
      {{"reaction", "12C(d,p)", "--energy", "15", "--detector", "Si"}, 2, "--detector"},
      {{"reaction", "12C(d,p)", "--energy", "15", "--target-layer", "Au 1g/cm2"}, 3,
       "stops in the target before the reaction depth"},
      {{"ratios", "--e1", "100", "--m1", "12", "--m2", "197", "--prq", "-1", "--ratio", "1"}, 2, "needs --qgg"},
      {{"ratios", "--e1", "100", "--m1", "-12", "--m2", "197", "--prq", "0", "--ratio", "1"}, 3,
       "M1 = -12 is not allowed"},
  };
  Workdir dir;
  for (const Case& c : cases) {
    const Result r = RunKintab(dir, "", c.args);
    EXPECT_EQ(r.status, c.status) << c.args[1] << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), c.status == 2 && r.err.find("Run with") != std::string::npos ? 2 : 1) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}

TEST(Commands, TheMissingMassGivesBackTheExcitation) {
  Workdir dir;
  const Result table = RunKintab(dir, "", {"reaction", "12C(d,p)13C", "--energy", "15MeV", "--excitation",
                                           "3.089MeV", "--angles", "30", "--format", "csv"});
  ASSERT_EQ(table.status, 0) << table.err;
  const std::vector<double> e3 = CsvColumn(table.out, "E3");
  ASSERT_EQ(e3.size(), 1u);
  char energy[64];
  std::snprintf(energy, sizeof energy, "%.17gMeV", e3[0]);
  const Result mm = RunKintab(dir, "", {"reaction", "12C(d,p)", "--energy", "15MeV", "--measured-energy",
                                        energy, "--angle", "30", "--format", "csv"});
  ASSERT_EQ(mm.status, 0) << mm.err;
  ASSERT_EQ(CsvColumn(mm.out, "Ex4").size(), 1u);
  EXPECT_NEAR(CsvColumn(mm.out, "Ex4")[0], 3.089, 1e-9);
  // In a tilted target: the energy measured behind it, traced back along the path.
  const std::vector<std::string> target = {"--target-layer", "C 2mg/cm2", "--target-tilt", "20"};
  std::vector<std::string> forward = {"reaction", "12C(d,p)13C", "--energy", "15MeV", "--excitation", "3.089MeV",
                                      "--angles", "30", "--format", "csv"};
  forward.insert(forward.end(), target.begin(), target.end());
  const Result behind = RunKintab(dir, "", forward);
  ASSERT_EQ(behind.status, 0) << behind.err;
  ASSERT_EQ(CsvColumn(behind.out, "E3_exit").size(), 1u);
  EXPECT_LT(CsvColumn(behind.out, "E3_exit")[0], CsvColumn(behind.out, "E3")[0]);
  std::snprintf(energy, sizeof energy, "%.17gMeV", CsvColumn(behind.out, "E3_exit")[0]);
  std::vector<std::string> inverse = {"reaction", "12C(d,p)", "--energy", "15MeV", "--measured-energy", energy,
                                      "--angle", "30", "--format", "csv"};
  inverse.insert(inverse.end(), target.begin(), target.end());
  const Result back = RunKintab(dir, "", inverse);
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_NEAR(CsvColumn(back.out, "E3")[0], CsvColumn(behind.out, "E3")[0], 1e-5);
  EXPECT_NEAR(CsvColumn(back.out, "Ex4")[0], 3.089, 1e-4);
}

TEST(Commands, HelpTellsEveryOption) {
  Workdir dir;
  const Result top = RunKintab(dir, "", {"--help"});
  EXPECT_EQ(top.status, 0);
  for (const char* text : {"reaction", "ratios", "kintab COMMAND --help"})
    EXPECT_NE(top.out.find(text), std::string::npos) << text;
  const Result reaction = RunKintab(dir, "", {"reaction", "--help"});
  EXPECT_EQ(reaction.status, 0);
  for (const char* text : {"REACTION", "--projectile", "--target", "--ejectile", "--residual", "--energy",
                           "--excitation", "--ejectile-excitation", "--q", "--angles", "--classical",
                           "--allow-unbound", "--measured-energy", "--angle", "--target-layer",
                           "--reaction-depth", "--target-tilt", "--detector", "--recoil", "--recoil-detector",
                           "--model", "--format", "--output",
                           "Examples", "Exit codes"})
    EXPECT_NE(reaction.out.find(text), std::string::npos) << text;
  const Result ratios = RunKintab(dir, "", {"ratios", "--help"});
  EXPECT_EQ(ratios.status, 0);
  for (const char* text : {"--e1", "--m1", "--m2", "--prq", "--z", "--a", "--qgg", "--ratio", "--step",
                           "blocks", "Examples", "Exit codes"})
    EXPECT_NE(ratios.out.find(text), std::string::npos) << text;
}

}  // namespace
