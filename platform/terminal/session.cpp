#include "terminal/session.h"

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <curses.h>
#include <term.h>

namespace pc::term {

std::uint64_t MonotonicMs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

namespace {

// ---- What a signal handler needs to give the terminal back ------------------------
// Only async-signal-safe calls may run there, so the bytes to send (attributes off,
// colours back, cursor shown, main screen back) are prepared beforehand.

volatile std::sig_atomic_t g_active = 0;
int g_inFd = -1;
int g_outFd = -1;
termios g_original{};
char g_restore[1024];
volatile std::sig_atomic_t g_restoreLength = 0;
volatile std::sig_atomic_t g_resized = 0;
int g_wake[2] = {-1, -1};  // self-pipe: wakes the input wait on a resize

// Signals that end the process: the terminal is restored, then the signal takes its
// normal course (the process ends with it, and a core is dumped where that is usual).
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS,
                                  SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr std::size_t kEndingCount = sizeof(kEndingSignals) / sizeof(kEndingSignals[0]);
struct sigaction g_oldEnding[kEndingCount];
struct sigaction g_oldWinch;

void WriteAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

void RestoreTerminalNow() {
  if (!g_active) return;
  g_active = 0;
  WriteAll(g_outFd, g_restore, static_cast<std::size_t>(g_restoreLength));
  ::tcsetattr(g_inFd, TCSANOW, &g_original);
}

extern "C" void OnEndingSignal(int sig) {
  int savedErrno = errno;
  RestoreTerminalNow();
  // SA_RESETHAND has put the default action back; the signal raised here is
  // delivered as soon as the handler returns (a fault simply happens again).
  ::raise(sig);
  errno = savedErrno;
}

extern "C" void OnResize(int) {
  int savedErrno = errno;
  g_resized = 1;
  if (g_wake[1] >= 0) {
    char byte = 'r';
    [[maybe_unused]] ssize_t n = ::write(g_wake[1], &byte, 1);
  }
  errno = savedErrno;
}

extern "C" void RestoreAtExit() { RestoreTerminalNow(); }

void InstallHandlers() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnEndingSignal;
  action.sa_flags = SA_RESETHAND;
  for (std::size_t i = 0; i < kEndingCount; ++i) {
    sigaction(kEndingSignals[i], nullptr, &g_oldEnding[i]);
    // A signal ignored when we started (nohup, a shell's background job) stays ignored.
    if (g_oldEnding[i].sa_handler != SIG_IGN) sigaction(kEndingSignals[i], &action, nullptr);
  }

  struct sigaction winch {};
  sigemptyset(&winch.sa_mask);
  winch.sa_handler = OnResize;
  winch.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &winch, &g_oldWinch);
}

void RemoveHandlers() {
  for (std::size_t i = 0; i < kEndingCount; ++i) sigaction(kEndingSignals[i], &g_oldEnding[i], nullptr);
  sigaction(SIGWINCH, &g_oldWinch, nullptr);
}

// A terminfo string capability, empty when the terminal lacks it.
std::string Capability(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

bool IsUtf8Locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The needed and actual sizes, as the notice shows them.
std::string SizeNotice(const std::string& title, int needCols, int needRows, int cols, int rows) {
  std::string need = std::to_string(needCols) + " x " + std::to_string(needRows);
  std::string have = std::to_string(cols) + " x " + std::to_string(rows);
  std::string longForm = title + " needs a terminal of " + need + " characters; this one is " + have;
  if (static_cast<int>(longForm.size()) <= cols) return longForm;
  std::string shortForm = "Needs " + need + ", has " + have;
  return shortForm.substr(0, static_cast<std::size_t>(cols > 0 ? cols : 0));
}

bool g_atExitRegistered = false;

}  // namespace

struct Session::Curses {
  SCREEN* screen = nullptr;
  FILE* out = nullptr;
  FILE* in = nullptr;
};

std::unique_ptr<Session> Session::Open(int inFd, int outFd, const std::string& title, std::string& error) {
  if (g_active) {
    error = "the terminal is already in use";
    return nullptr;
  }
  if (!::isatty(inFd) || !::isatty(outFd)) {
    error = "standard input and output are not a terminal";
    return nullptr;
  }
  termios original{};
  if (::tcgetattr(inFd, &original) != 0) {
    error = std::string("cannot read the terminal settings: ") + std::strerror(errno);
    return nullptr;
  }

  std::unique_ptr<Session> session(new Session());
  session->inFd_ = inFd;
  session->outFd_ = outFd;
  session->title_ = title;
  session->decoder_ = KeyDecoder(EscapeDelayFromEnvironment());

  // Wide characters need a UTF-8 character type. Only LC_CTYPE is touched, so the
  // program's number formatting stays as it was.
  if (const char* old = std::setlocale(LC_CTYPE, nullptr)) session->savedCtype_ = old;
  std::setlocale(LC_CTYPE, "");
  if (!IsUtf8Locale()) std::setlocale(LC_CTYPE, "C.UTF-8");

  int status = 0;
  if (setupterm(nullptr, outFd, &status) != OK) {
    const char* name = std::getenv("TERM");
    error = status == 0 ? std::string("the terminal type \"") + (name ? name : "") + "\" is not known"
                        : std::string("no terminal description found (is TERM set?)");
    std::setlocale(LC_CTYPE, session->savedCtype_.c_str());
    return nullptr;
  }
  del_curterm(cur_term);

  g_inFd = inFd;
  g_outFd = outFd;
  g_original = original;
  g_restoreLength = 0;
  g_resized = 0;
  if (::pipe2(g_wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    error = std::string("cannot create a pipe: ") + std::strerror(errno);
    std::setlocale(LC_CTYPE, session->savedCtype_.c_str());
    return nullptr;
  }
  // Our handlers go in first: ncurses then leaves SIGINT, SIGTERM and SIGWINCH to us.
  InstallHandlers();
  g_active = 1;  // from here on a signal gives the settings back
  if (!g_atExitRegistered) {
    std::atexit(RestoreAtExit);
    g_atExitRegistered = true;
  }

  auto curses = std::make_unique<Curses>();
  int outCopy = ::fcntl(outFd, F_DUPFD_CLOEXEC, 0);
  int inCopy = ::fcntl(inFd, F_DUPFD_CLOEXEC, 0);
  curses->out = outCopy >= 0 ? ::fdopen(outCopy, "w") : nullptr;
  curses->in = inCopy >= 0 ? ::fdopen(inCopy, "r") : nullptr;
  if (curses->out != nullptr && curses->in != nullptr) curses->screen = newterm(nullptr, curses->out, curses->in);
  if (curses->screen == nullptr) {
    if (curses->out) std::fclose(curses->out); else if (outCopy >= 0) ::close(outCopy);
    if (curses->in) std::fclose(curses->in); else if (inCopy >= 0) ::close(inCopy);
    error = "ncurses cannot start on this terminal";
    RestoreTerminalNow();
    RemoveHandlers();
    ::close(g_wake[0]);
    ::close(g_wake[1]);
    g_wake[0] = g_wake[1] = -1;
    std::setlocale(LC_CTYPE, session->savedCtype_.c_str());
    return nullptr;
  }
  set_term(curses->screen);
  session->curses_ = std::move(curses);

  // Input: raw bytes for our decoder, without echo, CR kept as 13, flow control off so
  // that Ctrl+Q and Ctrl+S reach the program. Ctrl+C stays the interrupt; the suspend
  // and quit characters are switched off so that Ctrl+Z and Ctrl+\ arrive as keys.
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  typeahead(-1);  // never cut a screen update short because a key is waiting
  termios mode{};
  if (::tcgetattr(inFd, &mode) == 0) {
    mode.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK | INPCK);
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    mode.c_lflag |= ISIG;
    mode.c_cc[VSUSP] = _POSIX_VDISABLE;
    mode.c_cc[VQUIT] = _POSIX_VDISABLE;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    ::tcsetattr(inFd, TCSANOW, &mode);
    def_prog_mode();
  }
  if (has_colors()) {
    start_color();
    use_default_colors();  // outside the picture the terminal keeps its own colours
  }
  curs_set(0);
  session->cursorVisible_ = 0;
  session->UpdateRestoreSequence();
  return session;
}

Session::~Session() {
  if (curses_) {
    endwin();
    delscreen(curses_->screen);
    std::fclose(curses_->out);
    std::fclose(curses_->in);
  }
  if (plan_.model == ColourModel::Redefined) {
    std::string reset = Capability("oc");
    WriteAll(outFd_, reset.data(), reset.size());
  }
  ::tcsetattr(inFd_, TCSANOW, &g_original);
  g_active = 0;
  RemoveHandlers();
  if (g_wake[0] >= 0) ::close(g_wake[0]);
  if (g_wake[1] >= 0) ::close(g_wake[1]);
  g_wake[0] = g_wake[1] = -1;
  std::setlocale(LC_CTYPE, savedCtype_.c_str());
}

int Session::Columns() const { return COLS; }
int Session::Lines() const { return LINES; }

void Session::UpdateRestoreSequence() {
  std::string seq = Capability("sgr0") + Capability("op");
  if (plan_.model == ColourModel::Redefined) seq += Capability("oc");
  std::string cup = Capability("cup");
  if (!cup.empty()) {
    const char* moved = tiparm(cup.c_str(), LINES > 0 ? LINES - 1 : 0, 0);
    if (moved) seq += moved;
  }
  seq += Capability("cnorm");
  seq += Capability("rmcup");
  if (seq.size() > sizeof(g_restore)) seq.clear();
  g_restoreLength = 0;  // a signal now sends nothing rather than half a sequence
  std::memcpy(g_restore, seq.data(), seq.size());
  g_restoreLength = static_cast<std::sig_atomic_t>(seq.size());
}

void Session::SetUpColours(const std::array<Rgb, 16>& palette) {
  TerminalColours terminal;
  if (has_colors()) {
    terminal.colors = COLORS;
    terminal.pairs = COLOR_PAIRS;
    terminal.canChange = can_change_color();
    terminal.canRestore = !Capability("oc").empty();
    terminal.direct = tigetflag(const_cast<char*>("RGB")) > 0 || tigetnum(const_cast<char*>("RGB")) > 0 ||
                      !Capability("RGB").empty();
  }
  plan_ = PlanColours(terminal, palette);
  if (plan_.model == ColourModel::Redefined) {
    for (int i = 0; i < 16; ++i) {
      const Rgb& c = palette[static_cast<std::size_t>(i)];
      init_extended_color(plan_.firstSlot + i, ToCursesLevel(c.r), ToCursesLevel(c.g), ToCursesLevel(c.b));
    }
  }
  palette_ = palette;
  pairs_.clear();
  nextPair_ = 1;
  coloursReady_ = true;
  UpdateRestoreSequence();
}

int Session::PairFor(const CellStyle& style) {
  if (style.fg < 0 && style.bg < 0) return 0;
  for (const auto& [known, pair] : pairs_) {
    if (known.fg == style.fg && known.bg == style.bg) return pair;
  }
  if (nextPair_ >= COLOR_PAIRS) return 0;  // out of pairs: default colours
  int pair = nextPair_++;
  init_extended_pair(pair, style.fg, style.bg);
  pairs_.push_back({style, pair});
  return pair;
}

void Session::DrawCell(int col, int row, const Cell& cell) {
  CellStyle style = StyleFor(plan_, cell.fg, cell.bg, cell.reverse);
  attr_t attrs = A_NORMAL;
  if (style.bold) attrs |= A_BOLD;
  if (style.reverse) attrs |= A_REVERSE;
  int pair = PairFor(style);
  wchar_t text[2] = {static_cast<wchar_t>(cell.ch), L'\0'};
  if (cell.ch < 0x20 || ::wcwidth(text[0]) != 1) text[0] = cell.ch == 0 ? L' ' : L'?';
  cchar_t glyph;
  setcchar(&glyph, text, attrs, 0, &pair);
  mvwadd_wch(stdscr, row, col, &glyph);  // the bottom right cell reports ERR but is drawn
}

void Session::DrawNotice() {
  wattrset(stdscr, A_NORMAL);
  werase(stdscr);
  std::string text = SizeNotice(title_, gridCols_, gridRows_, COLS, LINES);
  int col = (COLS - static_cast<int>(text.size())) / 2;
  mvwaddstr(stdscr, LINES / 2, col < 0 ? 0 : col, text.c_str());
}

void Session::TakeResize() {
  if (!g_resized) return;
  g_resized = 0;
  winsize size{};
  if (::ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resizeterm(size.ws_row, size.ws_col);
  }
  clearok(curscr, TRUE);
  fullRedraw_ = true;
  UpdateRestoreSequence();
}

void Session::Present(const ScreenView& view) {
  TakeResize();
  if (!coloursReady_ || view.Palette() != palette_) {
    SetUpColours(view.Palette());
    fullRedraw_ = true;
  }
  std::uint64_t version = view.Version();
  bool changed = fullRedraw_ || version != version_ || drawn_.empty();

  bool textCursor = view.Mode() == VideoMode::Text;
  int cursorCol = textCursor ? view.CursorCol() : -1;
  int cursorRow = textCursor ? view.CursorRow() : -1;
  if (!changed && cursorCol == cursorCol_ && cursorRow == cursorRow_) return;

  CellGrid grid;
  if (changed) {
    grid = view.Cells();
    if (grid.cols != gridCols_ || grid.rows != gridRows_) fullRedraw_ = true;
    gridCols_ = grid.cols;
    gridRows_ = grid.rows;
  }
  bool tooSmall = COLS < gridCols_ || LINES < gridRows_;

  if (tooSmall) {
    if (fullRedraw_ || !tooSmall_) DrawNotice();
    tooSmall_ = true;
    fullRedraw_ = false;  // set again by the resize that makes room
    version_ = version;
    if (cursorVisible_ != 0) curs_set(0), cursorVisible_ = 0;
    wrefresh(stdscr);
    return;
  }
  if (tooSmall_) fullRedraw_ = true;  // the notice is on the terminal, not the picture
  tooSmall_ = false;

  if (changed && fullRedraw_) {
    // Colours of the area outside the picture: the terminal's own.
    wattrset(stdscr, A_NORMAL);
    werase(stdscr);
    for (int row = 0; row < grid.rows; ++row) {
      for (int col = 0; col < grid.cols; ++col) DrawCell(col, row, grid.at(col, row));
    }
    drawn_ = grid.cells;
  } else if (changed) {
    for (int row = 0; row < grid.rows; ++row) {
      for (int col = 0; col < grid.cols; ++col) {
        std::size_t i = static_cast<std::size_t>(row) * static_cast<std::size_t>(grid.cols) + static_cast<std::size_t>(col);
        if (grid.cells[i] == drawn_[i]) continue;
        DrawCell(col, row, grid.cells[i]);
        drawn_[i] = grid.cells[i];
      }
    }
  }
  fullRedraw_ = false;
  version_ = version;

  bool showCursor = cursorCol >= 0 && cursorRow >= 0 && cursorCol < gridCols_ && cursorRow < gridRows_;
  if (showCursor) wmove(stdscr, cursorRow, cursorCol);
  if ((showCursor ? 1 : 0) != cursorVisible_) {
    curs_set(showCursor ? 1 : 0);
    cursorVisible_ = showCursor ? 1 : 0;
  }
  cursorCol_ = cursorCol;
  cursorRow_ = cursorRow;
  wrefresh(stdscr);
}

Session::Input Session::Read(int timeoutMs, std::vector<Key>& out) {
  std::size_t before = out.size();
  std::uint64_t end = timeoutMs < 0 ? 0 : MonotonicMs() + static_cast<std::uint64_t>(timeoutMs);
  for (;;) {
    if (g_resized) {
      TakeResize();
      return Input::Resized;
    }
    std::uint64_t now = MonotonicMs();
    decoder_.Expire(now, out);
    if (out.size() > before) return Input::Keys;

    // Wait for input, a resize, the time limit or the end of a pending Esc sequence;
    // with the time up, look once more at what is waiting.
    int wait = -1;
    if (timeoutMs >= 0) wait = end > now ? static_cast<int>(end - now) : 0;
    if (auto deadline = decoder_.Deadline()) {
      int untilDeadline = *deadline > now ? static_cast<int>(*deadline - now) : 0;
      if (wait < 0 || untilDeadline < wait) wait = untilDeadline;
    }
    pollfd fds[2] = {{inFd_, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
    int ready = ::poll(fds, 2, wait);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return Input::Closed;
    }
    if (fds[1].revents & POLLIN) {
      char drain[64];
      while (::read(g_wake[0], drain, sizeof drain) > 0) {
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buffer[256];
      ssize_t n = ::read(inFd_, buffer, sizeof buffer);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return Input::Closed;
      decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), MonotonicMs(), out);
      if (out.size() > before) return Input::Keys;
      continue;
    }
    if (ready == 0 && timeoutMs >= 0 && MonotonicMs() >= end) {
      decoder_.Expire(MonotonicMs(), out);
      return out.size() > before ? Input::Keys : Input::Timeout;
    }
  }
}

void Session::Bell() {
  beep();
}

}  // namespace pc::term
