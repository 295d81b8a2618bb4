// The session on a pseudo-terminal: a child process takes the terminal over and
// draws; the parent holds the other end, reads what was sent and checks that the
// terminal settings come back however the child ends.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "fake_view.h"
#include "terminal/session.h"

namespace {

using pc::term::Session;

// Written straight after a screen update, so that the parent knows where it ends.
// Terminals ignore unknown OSC strings.
const std::string kShown = "\x1b]777;shown\x07";
const std::string kChanged = "\x1b]777;changed\x07";
const std::string kPolling = "\x1b]777;polling\x07";
const std::string kPolled = "\x1b]777;polled\x07";

void Mark(const std::string& marker) { [[maybe_unused]] ssize_t n = ::write(1, marker.data(), marker.size()); }

// A session left open on purpose (the process ends without closing it); volatile so
// that the store stays and the leak checker still sees the session reachable.
Session* volatile g_kept = nullptr;

// The child: the terminal on the pseudo-terminal's slave end, the sample picture, and
// keys that change a cell (n), end normally (q), end the process without closing the
// session (x), crash (k) or switch to reading without waiting (w) until a z comes.
[[noreturn]] void Child(int slave, int ignoredSignal) {
  if (ignoredSignal) std::signal(ignoredSignal, SIG_IGN);  // as nohup would
  ::setsid();
  ::ioctl(slave, TIOCSCTTY, 0);
  ::dup2(slave, 0);
  ::dup2(slave, 1);
  ::close(slave);
  ::setenv("TERM", "xterm-256color", 1);
  ::setenv("LC_ALL", "C.UTF-8", 1);
  std::string error;
  auto session = Session::Open(0, 1, "probe", error);
  if (!session) {
    std::fprintf(stderr, "cannot open the session: %s\n", error.c_str());
    ::_exit(2);
  }
  termtest::FakeView view(termtest::kSampleCols, termtest::kSampleRows);
  termtest::DrawSample(view);
  session->Present(view);
  Mark(kShown);
  for (;;) {
    std::vector<pc::Key> keys;
    if (session->Read(-1, keys) == Session::Input::Closed) ::_exit(3);
    for (const pc::Key& key : keys) {
      switch (key.ascii) {
        case 'n':
          view.Put(2, 4, U"X", 14);
          session->Present(view);
          Mark(kChanged);
          break;
        case 'q':
          session.reset();
          ::_exit(0);
        case 'x':
          g_kept = session.release();
          std::exit(0);
        case 'k':
          std::raise(SIGSEGV);
          break;
        case 'w':
          Mark(kPolling);
          for (bool seen = false; !seen;) {
            std::vector<pc::Key> polled;
            session->Read(0, polled);
            for (const pc::Key& k : polled) seen = seen || k.ascii == 'z';
            if (!seen) ::usleep(1000);
          }
          Mark(kPolled);
          break;
        default:
          break;
      }
    }
  }
}

class PseudoTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    winsize size{};
    size.ws_col = 40;
    size.ws_row = 12;
    ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    ASSERT_EQ(::tcgetattr(slave_, &before_), 0);
    pid_ = ::fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      ::close(master_);
      Child(slave_, IgnoredSignal());
    }
  }

  // A signal the child ignores from its start.
  virtual int IgnoredSignal() const { return 0; }

  void TearDown() override {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }

  // Reads the child's output until `marker` has come (at most 10 s). Returns what was
  // read before the marker; the reading goes on from behind it.
  std::string ReadUntil(const std::string& marker) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      auto at = output_.find(marker, consumed_);
      if (at != std::string::npos) {
        std::string part = output_.substr(consumed_, at - consumed_);
        consumed_ = at + marker.size();
        return part;
      }
      if (std::chrono::steady_clock::now() > limit) {
        ADD_FAILURE() << "no " << marker.substr(1) << " from the child";
        return {};
      }
      Pump(100);
    }
  }

  void Pump(int waitMs) {
    pollfd fd{master_, POLLIN, 0};
    if (::poll(&fd, 1, waitMs) > 0) {
      char buffer[4096];
      ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n > 0) output_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  void Type(const std::string& bytes) { ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

  // Waits for the child to end (at most 10 s), reading its output meanwhile.
  int Reap() {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > limit) {
        ADD_FAILURE() << "the child did not end";
        return -1;
      }
      Pump(20);
    }
    reaped_ = true;
    Pump(0);
    return status;
  }

  std::string Rest() const { return output_.substr(consumed_); }

  void ExpectSettingsAsBefore() {
    termios after{};
    ASSERT_EQ(::tcgetattr(slave_, &after), 0);
    EXPECT_EQ(after.c_iflag, before_.c_iflag);
    EXPECT_EQ(after.c_oflag, before_.c_oflag);
    EXPECT_EQ(after.c_lflag, before_.c_lflag);
    EXPECT_EQ(after.c_cflag, before_.c_cflag);
    EXPECT_EQ(0, std::memcmp(after.c_cc, before_.c_cc, sizeof after.c_cc));
  }

  void ExpectScreenGivenBack() {
    std::string rest = Rest();
    EXPECT_NE(rest.find("\x1b[?1049l"), std::string::npos) << "main screen not restored";
    EXPECT_NE(rest.find("\x1b[?25h"), std::string::npos) << "cursor not shown again";
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  termios before_{};
  std::string output_;
  std::size_t consumed_ = 0;
};

TEST_F(PseudoTerminal, DrawsTheViewAndSetsRawInput) {
  std::string first = ReadUntil(kShown);
  EXPECT_NE(first.find("\x1b[?1049h"), std::string::npos) << "no alternate screen";
  for (const char* text : {"Hello, terminal", "┌──┐ µ±° é", "▀▄█", "─│┄", " Travers "}) {
    EXPECT_NE(first.find(text), std::string::npos) << text;
  }
  // The palette reaches the terminal as exact RGB (xterm can set its colours).
  EXPECT_NE(first.find("\x1b]4;31;rgb:FF/FF/FF"), std::string::npos);
  EXPECT_NE(first.find("\x1b]4;17;rgb:00/00/AA"), std::string::npos);
  EXPECT_NE(first.find("\x1b]4;24;rgb:55/55/55"), std::string::npos);

  termios running{};
  ASSERT_EQ(::tcgetattr(slave_, &running), 0);
  EXPECT_FALSE(running.c_iflag & IXON) << "flow control would swallow Ctrl+Q and Ctrl+S";
  EXPECT_FALSE(running.c_iflag & ICRNL) << "Enter must stay 13";
  EXPECT_FALSE(running.c_lflag & (ICANON | ECHO | IEXTEN));
  EXPECT_TRUE(running.c_lflag & ISIG) << "Ctrl+C must still interrupt";
  EXPECT_EQ(running.c_cc[VSUSP], _POSIX_VDISABLE) << "Ctrl+Z must reach the program";

  // One changed cell sends a short update, not the screen again.
  Type("n");
  std::string update = ReadUntil(kChanged);
  EXPECT_NE(update.find("X"), std::string::npos);
  EXPECT_EQ(update.find("Hello"), std::string::npos);
  EXPECT_LT(update.size(), 80u) << update;  // the whole picture is over 500

  // Reading without waiting still picks up what was typed.
  Type("w");
  ReadUntil(kPolling);
  Type("yz");
  ReadUntil(kPolled);

  Type("q");
  int status = Reap();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ExpectSettingsAsBefore();
  ExpectScreenGivenBack();
  EXPECT_NE(Rest().find("\x1b]104\x07"), std::string::npos) << "terminal colours not reset";
}

// How the child is made to end, and how it must have ended.
struct Ending {
  const char* name;
  int signal;         // sent from outside (0: none)
  const char* typed;  // typed on the terminal instead
  int diedOf;         // signal the child died of (0: it exited with status 0)
  int ignored = 0;    // signal ignored since before the session started
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class EndingTheProgram : public PseudoTerminal, public ::testing::WithParamInterface<Ending> {
 protected:
  int IgnoredSignal() const override { return GetParam().ignored; }
};

TEST_P(EndingTheProgram, GivesTheTerminalBack) {
  const Ending& e = GetParam();
  ReadUntil(kShown);
  if (e.signal) {
    ASSERT_EQ(::kill(pid_, e.signal), 0);
  }
  if (e.typed) Type(e.typed);
  int status = Reap();
  if (e.diedOf) {
    ASSERT_TRUE(WIFSIGNALED(status)) << e.name << " status " << status;
    EXPECT_EQ(WTERMSIG(status), e.diedOf) << e.name;
  } else {
    ASSERT_TRUE(WIFEXITED(status)) << e.name;
    EXPECT_EQ(WEXITSTATUS(status), 0) << e.name;
  }
  ExpectSettingsAsBefore();
  ExpectScreenGivenBack();
}

INSTANTIATE_TEST_SUITE_P(Endings, EndingTheProgram,
                         ::testing::Values(Ending{"Ctrl_C", 0, "\x03", SIGINT},
                                           Ending{"SIGINT", SIGINT, nullptr, SIGINT},
                                           Ending{"SIGTERM", SIGTERM, nullptr, SIGTERM},
                                           Ending{"SIGHUP", SIGHUP, nullptr, SIGHUP},
                                           Ending{"crash", 0, "k", SIGSEGV},
                                           Ending{"exit_without_closing", 0, "x", 0},
                                           Ending{"ignored_SIGHUP_stays_ignored", SIGHUP, "q", 0, SIGHUP}),
                         [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

TEST(Session, RefusesWhatIsNotATerminal) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string error;
  EXPECT_EQ(Session::Open(fds[0], fds[1], "probe", error), nullptr);
  EXPECT_NE(error.find("not a terminal"), std::string::npos) << error;
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
