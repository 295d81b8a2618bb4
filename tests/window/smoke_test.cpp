// ravost in a window under Xvfb: keys typed with xdotool, the window's pixels read back
// from the X server and compared, pixel for pixel, with the PNG of a headless run of the
// same keys. Skipped when xvfb-run or xdotool is not installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "x11_client.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// ---- pictures ------------------------------------------------------------------------

using wintest::Picture;
using wintest::XClient;

std::optional<Picture> ReadPng(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  Picture p;
  p.w = static_cast<int>(image.width);
  p.h = static_cast<int>(image.height);
  p.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return p;
}

// The window host's dump: binary PPM with a "# keys N" comment.
struct Dump {
  std::uint64_t keys = 0;
  Picture picture;
};

std::optional<Dump> ReadDump(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic, comment;
  if (!(in >> magic) || magic != "P6") return std::nullopt;
  in.get();
  if (!std::getline(in, comment) || comment.rfind("# keys ", 0) != 0) return std::nullopt;
  Dump d;
  d.keys = std::stoull(comment.substr(7));
  int maxval = 0;
  if (!(in >> d.picture.w >> d.picture.h >> maxval) || maxval != 255) return std::nullopt;
  in.get();
  d.picture.rgb.resize(static_cast<std::size_t>(d.picture.w) * d.picture.h * 3);
  if (!in.read(reinterpret_cast<char*>(d.picture.rgb.data()), static_cast<std::streamsize>(d.picture.rgb.size())))
    return std::nullopt;
  return d;
}

// Empty when `window` shows `picture` scaled by `scale` at (x0, y0) with black around
// it; else what differs.
std::string CompareScaled(const Picture& window, const Picture& picture, int scale, int x0, int y0) {
  if (x0 + picture.w * scale > window.w || y0 + picture.h * scale > window.h) {
    return "window " + std::to_string(window.w) + "x" + std::to_string(window.h) + " cannot hold the picture";
  }
  long long wrong = 0;
  std::string first;
  for (int y = 0; y < window.h; ++y) {
    for (int x = 0; x < window.w; ++x) {
      const int px = (x - x0) >= 0 ? (x - x0) / scale : -1;
      const int py = (y - y0) >= 0 ? (y - y0) / scale : -1;
      static const unsigned char kBlack[3] = {0, 0, 0};
      const bool inside = px >= 0 && py >= 0 && px < picture.w && py < picture.h;
      const unsigned char* want = inside ? picture.at(px, py) : kBlack;
      const unsigned char* got = window.at(x, y);
      if (std::memcmp(want, got, 3) != 0) {
        if (wrong++ == 0) {
          std::ostringstream s;
          s << "first at window (" << x << "," << y << "): got " << int(got[0]) << "," << int(got[1]) << ","
            << int(got[2]) << " want " << int(want[0]) << "," << int(want[1]) << "," << int(want[2]);
          first = s.str();
        }
      }
    }
  }
  if (wrong == 0) return {};
  return std::to_string(wrong) + " pixels differ; " + first;
}

// ---- processes -----------------------------------------------------------------------

std::optional<std::string> FindInPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const fs::path p = fs::path(dir.empty() ? "." : dir) / name;
    if (::access(p.c_str(), X_OK) == 0) return p.string();
  }
  return std::nullopt;
}

struct Env {
  std::vector<std::pair<std::string, std::string>> set;
  std::vector<std::string> unset;
};

// Starts argv[0] with the test's environment changed by `env`; output to `log`.
pid_t Spawn(const std::vector<std::string>& argv, const Env& env, const fs::path& log) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::setpgid(0, 0);
  for (const auto& name : env.unset) ::unsetenv(name.c_str());
  for (const auto& [k, v] : env.set) ::setenv(k.c_str(), v.c_str(), 1);
  const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  const int in = ::open("/dev/null", O_RDONLY);
  if (in >= 0) ::dup2(in, 0);
  if (out >= 0) {
    ::dup2(out, 1);
    ::dup2(out, 2);
  }
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  ::_exit(127);
}

// Exit status of `pid` once it has ended, or nullopt after `limit` (then killed).
std::optional<int> WaitExit(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (r < 0) return std::nullopt;
    if (Clock::now() > end) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(20ms);
  }
}

// A started program that is killed if the test leaves before it has ended.
class Running {
 public:
  explicit Running(pid_t pid) : pid_(pid) {}
  ~Running() {
    if (!ended_) {
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
  pid_t pid() const { return pid_; }
  std::optional<int> Wait(std::chrono::milliseconds limit) {
    const auto status = WaitExit(pid_, limit);
    ended_ = true;  // ended, or killed and reaped by WaitExit
    return status;
  }

 private:
  pid_t pid_;
  bool ended_ = false;
};

std::string ReadText(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// ---- keys ----------------------------------------------------------------------------

// One thing typed: as the headless key file writes it, as xdotool types it, and how many
// machine keys it makes.
struct Typed {
  std::string keyFile;
  std::vector<std::string> xdotool;
  int keys;
};

Typed Text(const std::string& s) { return {s, {"type", "--delay", "20", s}, static_cast<int>(s.size())}; }
Typed Press(const std::string& keyFileName, const std::string& keysym) {
  return {keyFileName, {"key", "--delay", "20", keysym}, 1};
}
Typed Enter() { return Press("\n", "Return"); }

// ---- the X display -------------------------------------------------------------------

// An Xvfb started through xvfb-run, kept alive by a child that waits on a pipe; the
// display name and the authority file come back on another pipe.
class VirtualDisplay {
 public:
  // xvfb-run -a can lose the race for a display number to another one started at the
  // same moment; then it fails at once and is tried again.
  explicit VirtualDisplay(const fs::path& dir) {
    for (int attempt = 0; attempt < 3 && !x(); ++attempt) Start(dir);
  }
  ~VirtualDisplay() { Stop(); }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  XClient* x() const { return x_ && x_->ok() ? x_.get() : nullptr; }
  Env ClientEnv() const { return {{{"DISPLAY", name_}, {"XAUTHORITY", auth_}}, {"WAYLAND_DISPLAY"}}; }

 private:
  void Start(const fs::path& dir) {
    Stop();
    int ctl[2], info[2];
    if (::pipe(ctl) != 0 || ::pipe(info) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);
      ::dup2(ctl[0], 0);
      ::dup2(info[1], 1);
      const int log = ::open((dir / "xvfb.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (log >= 0) ::dup2(log, 2);
      ::close(ctl[1]);
      ::close(info[0]);
      ::execlp("xvfb-run", "xvfb-run", "-a", "-s", "-screen 0 1600x1200x24 -nolisten tcp", "sh", "-c",
               "echo \"$DISPLAY\"; echo \"$XAUTHORITY\"; exec cat >/dev/null", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(ctl[0]);
    ::close(info[1]);
    hold_ = ctl[1];
    ::fcntl(hold_, F_SETFD, FD_CLOEXEC);  // programs started later must not keep it open
    ::fcntl(info[0], F_SETFD, FD_CLOEXEC);
    std::string text;
    const auto end = Clock::now() + 30s;
    while (std::count(text.begin(), text.end(), '\n') < 2 && Clock::now() < end) {
      pollfd p{info[0], POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) continue;
      char buf[256];
      const ssize_t n = ::read(info[0], buf, sizeof buf);
      if (n <= 0) break;
      text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(info[0]);
    std::istringstream lines(text);
    std::getline(lines, name_);
    std::getline(lines, auth_);
    if (name_.empty()) return;
    ::setenv("XAUTHORITY", auth_.c_str(), 1);  // for this test's own connection
    x_ = std::make_unique<XClient>(name_);
  }
  void Stop() {
    x_.reset();
    if (hold_ >= 0) ::close(hold_);  // the waiting child ends, xvfb-run stops the server
    hold_ = -1;
    if (pid_ > 0) WaitExit(pid_, 20s);
    pid_ = -1;
    name_.clear();
    auth_.clear();
  }

  pid_t pid_ = -1;
  int hold_ = -1;
  std::string name_, auth_;
  std::unique_ptr<XClient> x_;
};

// ---- the test ------------------------------------------------------------------------

class WindowSmoke : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!FindInPath("xvfb-run") || !FindInPath("xdotool")) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    dir_ = fs::temp_directory_path() / ("window_smoke_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!HasFailure() && !dir_.empty()) fs::remove_all(dir_);
  }

  Env ProgramEnv(const VirtualDisplay& x) const {
    Env env = x.ClientEnv();
    env.set.emplace_back("PC_WINDOW_DUMP", (dir_ / "window.ppm").string());
    env.set.emplace_back("SDL_AUDIODRIVER", "dummy");  // the speaker's path, with no sound card needed
    env.set.emplace_back("XDG_STATE_HOME", (dir_ / "state").string());  // the setup kept at the end
    // Under LeakSanitizer: SDL's D-Bus buffers are not ours to free (see the file).
    const char* lsan = std::getenv("LSAN_OPTIONS");
    env.set.emplace_back("LSAN_OPTIONS", std::string(lsan && *lsan ? std::string(lsan) + ":" : "") +
                                             "suppressions=" + WINDOW_LSAN_SUPPRESSIONS);
    return env;
  }

  // The headless picture after `typed`: the run ends with status 3 when the keys run out.
  Picture Headless(const std::vector<Typed>& typed, const std::string& name) {
    std::string keys;
    for (const auto& t : typed) keys += t.keyFile;
    const fs::path keyFile = dir_ / (name + ".keys");
    const fs::path png = dir_ / (name + ".png");
    std::ofstream(keyFile) << keys;
    const pid_t pid = Spawn({RAVOST_BIN, "--keys", keyFile.string(), "--screenshot", png.string()},
                            {{{"XDG_STATE_HOME", (dir_ / "state").string()}}, {"DISPLAY", "WAYLAND_DISPLAY"}},
                            dir_ / (name + ".log"));
    const auto status = WaitExit(pid, 60s);
    EXPECT_EQ(status, 3) << "headless run " << name << ": " << ReadText(dir_ / (name + ".log"));
    auto p = ReadPng(png);
    EXPECT_TRUE(p.has_value()) << "no screenshot from the headless run " << name;
    return p.value_or(Picture{});
  }

  // Types `typed` into the focused window with xdotool.
  void Type(const VirtualDisplay& x, const std::vector<Typed>& typed) {
    for (const auto& t : typed) {
      std::vector<std::string> argv{"xdotool"};
      argv.insert(argv.end(), t.xdotool.begin(), t.xdotool.end());
      EXPECT_EQ(WaitExit(Spawn(argv, x.ClientEnv(), dir_ / "xdotool.log"), 30s), 0) << ReadText(dir_ / "xdotool.log");
    }
  }

  // Waits until the program has read `keys` keys in the window and waits for the next.
  std::optional<Dump> WaitForDump(std::uint64_t keys) {
    const auto end = Clock::now() + 60s;
    std::optional<Dump> last;
    while (Clock::now() < end) {
      last = ReadDump(dir_ / "window.ppm");
      if (last && last->keys == keys) return last;
      std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << "the window never waited with " << keys << " keys read; last dump: "
                  << (last ? std::to_string(last->keys) + " keys" : "none");
    return std::nullopt;
  }

  // The window shows `picture` at `scale`, offset (x0, y0): in the host's own dump, and
  // in the X server (read until it agrees, the last present may still be on its way).
  void ExpectWindowShows(const VirtualDisplay& x, unsigned long w, std::uint64_t keys, const Picture& picture, int scale,
                         int x0, int y0) {
    const auto dump = WaitForDump(keys);
    ASSERT_TRUE(dump.has_value());
    EXPECT_EQ(dump->picture.w, 1280);
    EXPECT_EQ(dump->picture.h, 960);
    EXPECT_EQ(CompareScaled(dump->picture, picture, scale, x0, y0), "") << "in the host's dump";
    std::string diff = "no capture";
    const auto end = Clock::now() + 20s;
    while (Clock::now() < end) {
      if (const auto shot = x.x()->Capture(w)) {
        diff = CompareScaled(*shot, picture, scale, x0, y0);
        if (diff.empty()) break;
      }
      std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(diff, "") << "in the X server's picture of the window";
  }

  fs::path dir_;
};

// Start-up through one material (water) to the main screen, then Alt+M (units) and the
// Right arrow (highlight); closing the window ends the run with status 0.
TEST_F(WindowSmoke, MainScreenIsTheHeadlessPicturePixelForPixel) {
  const std::vector<Typed> startUp = {
      Text("1"), Enter(), Text("2"), Enter(), Text("N"), Enter(), Text("2 1 1.008"), Enter(), Text("1 8 16"), Enter(),
      Press("<Alt-M>", "alt+m"), Press("<Right>", "Right"),
  };
  int keyCount = 0;
  for (const auto& t : startUp) keyCount += t.keys;
  const Picture textScreen = Headless({}, "start");
  const Picture mainScreen = Headless(startUp, "main");
  ASSERT_EQ(textScreen.w, 640);
  ASSERT_EQ(textScreen.h, 400);
  ASSERT_EQ(mainScreen.w, 640);
  ASSERT_EQ(mainScreen.h, 480);

  VirtualDisplay x(dir_);
  ASSERT_NE(x.x(), nullptr) << "no X display from xvfb-run: " << ReadText(dir_ / "xvfb.log");
  Running program(Spawn({RAVOST_BIN, "--window"}, ProgramEnv(x), dir_ / "window.log"));
  const auto win = x.x()->FindWindow(program.pid(), "ravost", 30s);
  ASSERT_TRUE(win.has_value()) << "no window titled ravost: " << ReadText(dir_ / "window.log");

  // The text screen first: 640 x 400 at 2x, black bars above and below.
  ExpectWindowShows(x, *win, 0, textScreen, 2, 0, 80);

  x.x()->Focus(*win);
  Type(x, startUp);
  ExpectWindowShows(x, *win, static_cast<std::uint64_t>(keyCount), mainScreen, 2, 0, 0);

  x.x()->RequestClose(*win);
  EXPECT_EQ(program.Wait(30s), 0) << ReadText(dir_ / "window.log");
  EXPECT_EQ(x.x()->errors(), 0);
}

TEST_F(WindowSmoke, InterruptEndsTheRunWithStatusZero) {
  VirtualDisplay x(dir_);
  ASSERT_NE(x.x(), nullptr) << "no X display from xvfb-run: " << ReadText(dir_ / "xvfb.log");
  Running program(Spawn({RAVOST_BIN, "--window"}, ProgramEnv(x), dir_ / "window.log"));
  ASSERT_TRUE(x.x()->FindWindow(program.pid(), "ravost", 30s).has_value()) << ReadText(dir_ / "window.log");
  ASSERT_TRUE(WaitForDump(0).has_value());  // waiting for its first key
  ::kill(program.pid(), SIGINT);
  EXPECT_EQ(program.Wait(30s), 0) << ReadText(dir_ / "window.log");
}

}  // namespace
