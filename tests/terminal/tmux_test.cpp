// The session in a real terminal emulator: the probe runs in a tmux pane of its own
// server; keys go in with send-keys and the cells come back with capture-pane.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::string RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  ::pclose(pipe);
  return output;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// One cell of `capture-pane -e` output: its character and ANSI colours (-1: default).
struct Shown {
  std::string ch;
  int fg = -1;
  int bg = -1;
};

// Reads the SGR sequences and UTF-8 characters of a whole capture, row by row; the
// colours carry over from one row to the next as tmux writes them.
std::vector<std::vector<Shown>> ParseCells(const std::string& text) {
  std::vector<std::vector<Shown>> rows(1);
  int fg = -1, bg = -1;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\n') {
      rows.emplace_back();
      ++i;
      continue;
    }
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      std::size_t end = text.find_first_of("ABCDEFGHJKSTfmhl", i + 2);
      if (end == std::string::npos) break;
      if (text[end] == 'm') {
        std::vector<int> p;
        std::stringstream params(text.substr(i + 2, end - i - 2));
        for (std::string v; std::getline(params, v, ';');) p.push_back(v.empty() ? 0 : std::atoi(v.c_str()));
        if (p.empty()) p.push_back(0);
        for (std::size_t k = 0; k < p.size(); ++k) {
          int v = p[k];
          if (v == 0) fg = bg = -1;
          else if (v >= 30 && v <= 37) fg = v - 30;
          else if (v >= 90 && v <= 97) fg = v - 90 + 8;
          else if (v >= 40 && v <= 47) bg = v - 40;
          else if (v >= 100 && v <= 107) bg = v - 100 + 8;
          else if (v == 39) fg = -1;
          else if (v == 49) bg = -1;
          else if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == 5) {
            (v == 38 ? fg : bg) = p[k + 2];
            k += 2;
          }
        }
      }
      i = end + 1;
      continue;
    }
    std::size_t length = 1;
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0xf0) length = 4;
    else if (c >= 0xe0) length = 3;
    else if (c >= 0xc0) length = 2;
    rows.back().push_back({text.substr(i, length), fg, bg});
    i += length;
  }
  return rows;
}

class Tmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RunCommand("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    char dir[] = "/tmp/nt-terminal-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    dir_ = dir;
    log_ = dir_ + "/log";
    std::ofstream conf(dir_ + "/tmux.conf");
    conf << "set -g default-terminal tmux-256color\n"
         << "set -g remain-on-exit on\n"
         << "set -g status off\n";
    socket_ = dir_ + "/socket";  // a server of our own, gone with the folder
  }

  void TearDown() override {
    if (started_) Tmux_("kill-server");
    if (!dir_.empty()) RunCommand("rm -rf '" + dir_ + "'");
  }

  std::string Tmux_(const std::string& args) {
    return RunCommand("env -u TMUX tmux -u -S '" + socket_ + "' -f '" + dir_ + "/tmux.conf' " + args + " 2>&1");
  }

  void Start(int cols, int rows) {
    std::string probe = std::string("env LC_ALL=C.UTF-8 ") + NT_TERMINAL_PROBE + " '" + log_ + "'";
    Tmux_("new-session -d -s t -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " \"" + probe + "\"");
    started_ = true;
  }

  std::vector<std::string> Capture() { return Lines(Tmux_("capture-pane -p -t t")); }
  std::vector<std::vector<Shown>> CaptureWithColours() { return ParseCells(Tmux_("capture-pane -p -e -t t")); }
  std::string Log() { return ReadFile(log_); }

  // Waits, at most 10 s, until `done` holds; tmux shows the probe's output a moment
  // after it was written.
  bool WaitFor(const std::function<bool()>& done) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  bool ShowsSample() {
    auto lines = Capture();
    return !lines.empty() && lines[0].rfind("Hello, terminal", 0) == 0;
  }

  std::string dir_, log_, socket_;
  bool started_ = false;
};

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST_F(Tmux, ShowsTheCellsWithTheirColours) {
  Start(40, 12);
  ASSERT_TRUE(WaitFor([&] { return ShowsSample(); })) << Log();
  auto lines = Capture();
  const std::vector<std::string> expected = {
      "Hello, terminal", "┌──┐ µ±° é", "▀▄█ ─│┄", "", "", " Travers", "", "                             Z",
      "", "", "", ""};
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t row = 0; row < expected.size(); ++row) EXPECT_EQ(Trimmed(lines[row]), expected[row]) << row;

  auto coloured = CaptureWithColours();
  ASSERT_GE(coloured.size(), 8u);
  struct Probe {
    int col, row;
    const char* ch;
    int fg, bg;  // ANSI numbers
  };
  for (Probe p : {Probe{0, 0, "H", 15, 4},    // white on blue
                  Probe{0, 1, "┌", 11, 0},    // yellow
                  Probe{0, 2, "▀", 9, 2},     // light red on green
                  Probe{4, 2, "─", 10, 0},    // light green
                  Probe{1, 5, "T", 0, 7},     // black on light grey: the menu highlight
                  Probe{29, 7, "Z", 14, 0}}) {  // light cyan, in the last cell
    const auto& cells = coloured[static_cast<std::size_t>(p.row)];
    ASSERT_LT(static_cast<std::size_t>(p.col), cells.size()) << p.row;
    const Shown& cell = cells[static_cast<std::size_t>(p.col)];
    EXPECT_EQ(cell.ch, p.ch);
    EXPECT_EQ(cell.fg, p.fg) << p.ch;
    EXPECT_EQ(cell.bg, p.bg) << p.ch;
  }

  Tmux_("send-keys -t t n");
  EXPECT_TRUE(WaitFor([&] { auto l = Capture(); return l.size() > 4 && Trimmed(l[4]) == "  changed"; })) << Log();
  EXPECT_EQ(Trimmed(Capture()[0]), "Hello, terminal");
}

TEST_F(Tmux, TooSmallShowsTheNoticeUntilResized) {
  Start(28, 6);
  ASSERT_TRUE(WaitFor([&] { return Count(Log(), "shown small=1") >= 1; })) << Log();
  const std::string notice = "Needs 30 x 8, has 28 x 6";
  ASSERT_TRUE(WaitFor([&] { auto l = Capture(); return l.size() > 3 && Trimmed(l[3]).find(notice) != std::string::npos; }));
  auto lines = Capture();
  for (std::size_t row = 0; row < lines.size(); ++row) {
    if (row == 3) EXPECT_EQ(Trimmed(lines[row]), "  " + notice);  // centred
    else EXPECT_EQ(Trimmed(lines[row]), "") << row;
  }

  // A key typed meanwhile does nothing; then the resize brings the picture back.
  Tmux_("send-keys -t t n");
  ASSERT_TRUE(WaitFor([&] { return Count(Log(), "shown small=1") >= 2; })) << Log();
  Tmux_("resize-window -t t -x 40 -y 12");
  ASSERT_TRUE(WaitFor([&] { return ShowsSample(); })) << Log();
  EXPECT_EQ(Count(Log(), "key "), 0);
  lines = Capture();
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(Trimmed(lines[4]), "");
  EXPECT_EQ(Trimmed(lines[7]), "                             Z");

  // Smaller again, in the other direction: the notice names the new size.
  Tmux_("resize-window -t t -x 40 -y 7");
  EXPECT_TRUE(WaitFor([&] {
    for (const auto& line : Capture()) {
      if (line.find("Needs 30 x 8, has 40 x 7") != std::string::npos ||
          line.find("probe needs a terminal of 30 x 8 characters; this one is 40 x 7") != std::string::npos)
        return true;
    }
    return false;
  }));
}

TEST_F(Tmux, KeysAsTmuxSendsThem) {
  Start(40, 12);
  ASSERT_TRUE(WaitFor([&] { return ShowsSample(); })) << Log();
  struct Sent {
    const char* name;
    const char* logged;
  };
  const std::vector<Sent> keys = {
      {"Up", "0 72"},     {"Down", "0 80"},  {"Left", "0 75"},   {"Right", "0 77"}, {"Home", "0 71"},
      {"End", "0 79"},    {"PPage", "0 73"}, {"NPage", "0 81"},  {"IC", "0 82"},    {"DC", "0 83"},
      {"F1", "0 59"},     {"F4", "0 62"},    {"F5", "0 63"},     {"F10", "0 68"},   {"M-a", "0 30"},
      {"M-x", "0 45"},    {"M-W", "0 17"},   {"C-q", "17 0"},    {"C-s", "19 0"},   {"C-z", "26 0"},
      {"BSpace", "8 0"},  {"Enter", "13 0"}, {"Tab", "9 0"},     {"a", "97 0"},     {"Escape", "27 0"},
  };
  std::string expected;
  for (const Sent& key : keys) {
    Tmux_(std::string("send-keys -t t ") + key.name);
    expected += std::string("key ") + key.logged + "\n";
  }
  auto keyLines = [&] {
    std::string got;
    for (const auto& line : Lines(Log())) {
      if (line.rfind("key ", 0) == 0) got += line + "\n";
    }
    return got;
  };
  WaitFor([&] { return Count(Log(), "key ") >= static_cast<int>(keys.size()); });
  EXPECT_EQ(keyLines(), expected);
}

}  // namespace
