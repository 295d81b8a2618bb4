// The built ravost program, run headless with a key file in a folder of its own: the
// table file it writes, its dumps and its exit status.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("ravost-program-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs ravost in the test's folder; standard output goes to out.txt, standard error
  // to err.txt. With `fileSizeLimit`, every file the program writes is cut off at that
  // many bytes (a full disk). Returns the exit status.
  int Run(const std::vector<std::string>& args, long fileSizeLimit = 0) {
    int out[2];
    if (::pipe(out) != 0) return -2;
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(dir_.c_str()) != 0) _exit(126);
      // The setup kept at the end goes into the test's folder, not the user's.
      if (::setenv("XDG_STATE_HOME", (dir_ / stateFolder_).c_str(), 1) != 0) _exit(126);
      // Standard output through a pipe, so that the file size limit does not cut it.
      ::close(out[0]);
      if (::dup2(out[1], STDOUT_FILENO) < 0) _exit(126);
      if (!std::freopen("err.txt", "w", stderr)) _exit(126);
      if (fileSizeLimit > 0) {
        std::signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit fails with EFBIG instead
        const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
      }
      std::vector<char*> argv;
      std::string program = program_;
      argv.push_back(program.data());
      std::vector<std::string> copy = args;
      for (std::string& a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      _exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
      if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
      else if (errno != EINTR) break;
    }
    ::close(out[0]);
    std::ofstream(dir_ / "out.txt", std::ios::binary) << text;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void Keys(const std::string& text) { std::ofstream(dir_ / "session.keys", std::ios::binary) << text; }

  fs::path dir_;
  std::string program_ = RAVOST_BINARY;  // the program Run starts
  std::string stateFolder_ = "state";  // XDG_STATE_HOME of the runs, in the test's folder
};

// Water, 100 mg/cm^2, a traverse, the table of water into the default file, Esc.
TEST_F(Program, WaterTraverseAndTableFile) {
  Keys("1\n2\nn\n2 1 1.008\n1 8 16\n<Right><Right><Right>\n100\n<Left>\n"
       "<Right><Right><Right><Right>\n1\n<Ctrl-Q>\n<Esc>");
  EXPECT_EQ(Run({"--keys", "session.keys", "--sound-log", "sound.txt", "--screen-text", "screen.txt"}), 0);
  const std::string tab = ReadFile(dir_ / "He-4.tab");
  std::vector<std::string> lines;
  for (std::size_t start = 0, i; (i = tab.find("\r\n", start)) != std::string::npos; start = i + 2) {
    lines.push_back(tab.substr(start, i - start));
  }
  ASSERT_EQ(lines.size(), 50u);
  EXPECT_TRUE(tab.ends_with("\r\n"));
  EXPECT_EQ(tab.find('\n'), tab.find("\r\n") + 1);
  EXPECT_EQ(lines[0], " He-4 in 2-H;1-O;Solid");
  EXPECT_EQ(lines[1], " E/A     R [mg/cm^2]   S [MeV/mg/cm^2]  REL(OMEGA= 250) [MeV/mg/cm^2]");
  for (std::size_t i = 2; i < 50; ++i) EXPECT_EQ(lines[i].size(), 52u) << i;
  EXPECT_TRUE(lines[2].starts_with("   0.25  "));
  EXPECT_TRUE(lines[49].starts_with("1627.25  "));
  // Esc left the graphics screen: the 25 rows of the text screen at the end.
  const std::string screen = ReadFile(dir_ / "screen.txt");
  EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'), 25);
  const std::string sound = ReadFile(dir_ / "sound.txt");
  EXPECT_TRUE(sound.starts_with("100 5\n"));
  EXPECT_NE(sound.find("500 5\n"), std::string::npos);
}

TEST_F(Program, NoGraphicsEndsAtOnceWithStatusZero) {
  Keys("2 materials\n");
  EXPECT_EQ(Run({"--keys", "session.keys", "--no-graphics", "--screen-text", "screen.txt"}), 0);
  const std::string screen = ReadFile(dir_ / "screen.txt");
  EXPECT_TRUE(screen.starts_with("Number of STOPPING materials(up to 5):2 materials"));
  EXPECT_NE(screen.find("RAVOST"), std::string::npos);
}

TEST_F(Program, HelpListsTheKeysAndVersion) {
  EXPECT_EQ(Run({"--help"}), 0);
  const std::string help = ReadFile(dir_ / "out.txt");
  for (const char* key : {"--keys", "--screenshot", "--terminal", "--window", "--setup", "--resume", "Alt+M", "Alt+X",
                          "F1", "F2", "last.json", "Esc"}) {
    EXPECT_NE(help.find(key), std::string::npos) << key;
  }
  EXPECT_EQ(Run({"--version"}), 0);
  EXPECT_NE(ReadFile(dir_ / "out.txt").find(NT_VERSION), std::string::npos);
}

// The files in the test's folder other than the program's own streams.
std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name != "out.txt" && name != "err.txt" && name != "session.keys" && name != "state") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A dump that cannot be written removes nothing: not a device, not a link to one, not
// the picture of an earlier run, and it leaves no part-written file behind.
TEST_F(Program, FailedScreenshotRemovesNothing) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Keys("1\n");
  fs::create_symlink("/dev/full", dir_ / "link.png");
  EXPECT_EQ(Run({"--keys", "session.keys", "--no-graphics", "--screenshot", "link.png"}), 1);
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.png"));
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
  EXPECT_NE(ReadFile(dir_ / "err.txt").find("link.png"), std::string::npos);

  std::ofstream(dir_ / "old.png") << "the picture of an earlier run";
  EXPECT_EQ(Run({"--keys", "session.keys", "--no-graphics", "--screenshot", "old.png"}, 200), 1);
  EXPECT_EQ(ReadFile(dir_ / "old.png"), "the picture of an earlier run");
  EXPECT_EQ(Listing(dir_), (std::vector<std::string>{"link.png", "old.png"}));

  // Written in full, the picture replaces the old one.
  EXPECT_EQ(Run({"--keys", "session.keys", "--no-graphics", "--screenshot", "old.png"}), 0);
  EXPECT_TRUE(ReadFile(dir_ / "old.png").starts_with("\x89PNG"));
  EXPECT_EQ(Listing(dir_), (std::vector<std::string>{"link.png", "old.png"}));
}

// Water, then the table of water written to a file whose writes fail.
constexpr const char* kWaterTable = "1\n2\nn\n2 1 1.008\n1 8 16\n<Right><Right><Right><Right><Right><Right>\n1\n<Ctrl-Q>";

// A table write that fails keeps "Writing ERROR !!!" on the screen with the error tone
// until a key is pressed, and an older table of that name is kept.
TEST_F(Program, FailedTableWriteStaysOnScreenAndKeepsTheOldFile) {
  std::ofstream(dir_ / "He-4.tab") << "an older table\n";
  Keys(std::string(kWaterTable) + "\n");  // the default name; then the keys run out
  EXPECT_EQ(Run({"--keys", "session.keys", "--screen-text", "-", "--sound-log", "/dev/stderr"}, 2600), 3);
  EXPECT_NE(ReadFile(dir_ / "out.txt").find("Writing ERROR !!!"), std::string::npos);
  EXPECT_NE(ReadFile(dir_ / "err.txt").find("500 1000\n"), std::string::npos);
  EXPECT_EQ(ReadFile(dir_ / "He-4.tab"), "an older table\n");
  EXPECT_EQ(Listing(dir_), (std::vector<std::string>{"He-4.tab"}));

  // Onto a device that is full: the same message, and the key brings the table back.
  if (!fs::exists("/dev/full")) return;
  Keys(std::string(kWaterTable) + "/dev/full\n");
  EXPECT_EQ(Run({"--keys", "session.keys", "--screen-text", "-"}), 3);
  EXPECT_NE(ReadFile(dir_ / "out.txt").find("Writing ERROR !!!"), std::string::npos);
  Keys(std::string(kWaterTable) + "/dev/full\nx");
  EXPECT_EQ(Run({"--keys", "session.keys", "--screen-text", "-"}), 3);
  EXPECT_EQ(ReadFile(dir_ / "out.txt").find("Writing ERROR !!!"), std::string::npos);
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// The session of the README up to the table, and docs/main-screen.keys, give what they
// gave before the help panel and the setups came: the .tab file and the picture in docs.
TEST_F(Program, DocumentedSessionsUnchanged) {
  Keys("1\n2\nn\n2 1 1.008\n1 8 16\n<Ctrl-S>1\n<Right><Right><Right>\n100\n<Left>\n"
       "<Right><Right><Right><Right>\n1\n<Ctrl-Q>\n<Esc>");
  EXPECT_EQ(Run({"--keys", "session.keys"}), 0);
  const std::string tab = ReadFile(dir_ / "He-4.tab");
  EXPECT_TRUE(tab.starts_with(" He-4 in 2-H;1-O;Solid\r\n E/A     R [mg/cm^2]   S [MeV/mg/cm^2]  REL(OMEGA= 250) "
                              "[MeV/mg/cm^2]\r\n   0.25   4.881E-0001   2.022E+0000      1.669E+0000\r\n"));
  EXPECT_TRUE(tab.ends_with("\r\n1627.25   6.319E+0005   7.973E-0003      4.308E-0003\r\n"));

  const fs::path docs = fs::path(RAVOST_SOURCE_DIR) / "docs";
  EXPECT_EQ(Run({"--keys", (docs / "main-screen.keys").string(), "--screenshot", "main-screen.png"}), 3);
  EXPECT_EQ(ReadFile(dir_ / "main-screen.png"), ReadFile(docs / "main-screen.png"));
}

// A setup that cannot be read: one line naming the file, the field and the problem,
// before any screen, exit status 2.
TEST_F(Program, MalformedSetupRefusedBeforeTheScreen) {
  std::ofstream(dir_ / "bad.json") << R"({"ion": "He-4", "layers": ["mylr 2um"]})";
  Keys("<Esc>");
  EXPECT_EQ(Run({"--setup", "bad.json", "--keys", "session.keys", "--screen-text", "screen.txt"}), 2);
  EXPECT_EQ(ReadFile(dir_ / "err.txt"),
            "ravost: bad.json: \"layers[1]\": no material named \"mylr\"; did you mean \"mylar\"?\n");
  EXPECT_FALSE(fs::exists(dir_ / "screen.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "state"));
  EXPECT_EQ(Run({"--setup", "bad.json", "--resume", "--keys", "session.keys"}), 2);
  EXPECT_NE(ReadFile(dir_ / "err.txt").find("choose one of --setup and --resume"), std::string::npos);
  // Nothing kept yet: --resume says so.
  EXPECT_EQ(Run({"--resume", "--keys", "session.keys"}), 2);
  EXPECT_EQ(ReadFile(dir_ / "err.txt"), "ravost: --resume: no setup has been kept yet (" +
                                           (dir_ / "state/ravost/last.json").string() + " does not exist)\n");
}

// Esc ends a session; --resume starts the next one with its materials, thicknesses and
// densities, and the traverse goes as it would have.
TEST_F(Program, ResumeAfterEsc) {
  Keys("1\n2\nn\n2 1 1.008\n1 8 16\n<Ctrl-S>1\n<Right><Right><Right>\n100\n<Esc>");
  EXPECT_EQ(Run({"--keys", "session.keys"}), 0);
  EXPECT_EQ(ReadFile(dir_ / "err.txt"), "");
  ASSERT_TRUE(fs::exists(dir_ / "state/ravost/last.json"));
  Keys("<Right><Right>\n");
  EXPECT_EQ(Run({"--resume", "--keys", "session.keys", "--screen-text", "screen.txt"}), 3);
  const std::string screen = ReadFile(dir_ / "screen.txt");
  for (const char* text : {"1:2-H;1-O;Solid", "1: 100.00000  1.000", "18.00", "32.00", "Einput :  32.00"})
    EXPECT_NE(screen.find(text), std::string::npos) << text;
  // The keys ran out on the main screen: what was in force then is kept too, and the
  // setup kept before stays beside it.
  const std::string first = ReadFile(dir_ / "state/ravost/previous.json");
  EXPECT_NE(first.find("\"energy\": 50"), std::string::npos);
  EXPECT_NE(ReadFile(dir_ / "state/ravost/last.json").find("\"energy\": 32"), std::string::npos);
  // An accidental start and Esc: the setup of the session before is not lost.
  Keys("0\n<Esc>");
  EXPECT_EQ(Run({"--keys", "session.keys"}), 0);
  EXPECT_NE(ReadFile(dir_ / "state/ravost/previous.json").find("\"energy\": 32"), std::string::npos);
  EXPECT_NE(ReadFile(dir_ / "state/ravost/last.json").find("\"layers\": []"), std::string::npos);
}

// A run that ends with the setup already kept writes nothing: the setup kept before it
// is not pushed out by a second copy of the same one.
TEST_F(Program, SameSetupAgainKeepsTheOneBefore) {
  Keys("1\n2\nn\n2 1 1.008\n1 8 16\n<Esc>");
  ASSERT_EQ(Run({"--keys", "session.keys"}), 0);
  const std::string water = ReadFile(dir_ / "state/ravost/last.json");
  Keys("0\n<Esc>");
  ASSERT_EQ(Run({"--keys", "session.keys"}), 0);
  const std::string empty = ReadFile(dir_ / "state/ravost/last.json");
  ASSERT_NE(empty, water);
  ASSERT_EQ(ReadFile(dir_ / "state/ravost/previous.json"), water);
  ASSERT_EQ(Run({"--keys", "session.keys"}), 0);
  EXPECT_EQ(ReadFile(dir_ / "err.txt"), "");
  EXPECT_EQ(ReadFile(dir_ / "state/ravost/last.json"), empty);
  EXPECT_EQ(ReadFile(dir_ / "state/ravost/previous.json"), water);
}

// A setup that cannot be kept is reported after the run and changes nothing else.
TEST_F(Program, SetupNotKeptIsReportedAfterTheRun) {
  std::ofstream(dir_ / "blocker") << "a file where the state folder would be";
  stateFolder_ = "blocker/inside";
  Keys("0\n<Esc>");
  EXPECT_EQ(Run({"--keys", "session.keys", "--screen-text", "screen.txt"}), 0);
  EXPECT_NE(ReadFile(dir_ / "err.txt").find("ravost: the setup was not kept: cannot make "), std::string::npos);
  EXPECT_TRUE(fs::exists(dir_ / "screen.txt"));
}

#ifdef RAVOST_WINDOW_HELPER
// The static program hands a window to ravost-window beside it, with its own arguments
// and before it reads anything (the setup here does not exist); a headless run stays.
// Without the helper, --window says where it looked and ends with status 1.
TEST_F(Program, AWindowIsHandedToTheWindowProgram) {
  fs::create_directories(dir_ / "bin");
  fs::copy_file(RAVOST_BINARY, dir_ / "bin/ravost");
  program_ = (dir_ / "bin/ravost").string();
  const fs::path helper = dir_ / "bin/ravost-window";
  std::ofstream(helper) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > handed.txt\nexit 7\n";
  fs::permissions(helper, fs::perms::owner_all);
  ::setenv("DISPLAY", ":4711", 1);
  EXPECT_EQ(Run({"--setup", "missing.json", "--window", "--no-graphics"}), 7);
  EXPECT_EQ(ReadFile(dir_ / "handed.txt"), "--setup\nmissing.json\n--window\n--no-graphics\n");
  EXPECT_EQ(ReadFile(dir_ / "err.txt"), "");
  fs::remove(dir_ / "handed.txt");
  Keys("0\n<Esc>");
  EXPECT_EQ(Run({"--keys", "session.keys"}), 0);
  EXPECT_FALSE(fs::exists(dir_ / "handed.txt"));

  fs::remove(helper);
  EXPECT_EQ(Run({"--window"}), 1);
  const std::string bin = (dir_ / "bin").string();
  EXPECT_EQ(ReadFile(dir_ / "err.txt"), "ravost: cannot open a window: the window program cannot be run (" + bin +
                                            "/ravost-window: No such file or directory; " + bin +
                                            "/" RAVOST_HELPERS_FROM_BIN "/ravost-window: No such file or directory)\n");
  ::unsetenv("DISPLAY");
}
#endif

}  // namespace
