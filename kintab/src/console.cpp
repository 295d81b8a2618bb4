// Standard input and output, the terminal's key mode and the printer file.

#include "kintab/console.h"

#include <algorithm>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <termios.h>
#include <unistd.h>

#include "common/output_file.h"

namespace kintab {
namespace {

// ---- the terminal in key mode, restored on every way out ---------------------------
//
// While a key is read the terminal is in non-canonical mode without echo. A signal
// that ends or stops the program (Ctrl-C, Ctrl-\, hang-up, termination, Ctrl-Z) must
// not leave it so: the handlers below put the saved settings back and then let the
// signal take its ordinary course; after a stop the key mode is entered again.

int g_fd = -1;
struct termios g_saved;
struct termios g_keyMode;
volatile std::sig_atomic_t g_inKeyMode = 0;

constexpr int kSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

void InstallHandler(int sig, void (*handler)(int)) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

void OnSignal(int sig) {
  const int savedErrno = errno;
  if (g_inKeyMode) tcsetattr(g_fd, TCSANOW, &g_saved);
  InstallHandler(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);  // ends the program, or stops it for SIGTSTP
  // Continued after a stop: back to key mode for the read still waiting.
  InstallHandler(sig, OnSignal);
  if (g_inKeyMode) tcsetattr(g_fd, TCSANOW, &g_keyMode);
  errno = savedErrno;
}

class KeyMode {
 public:
  explicit KeyMode(int fd) {
    if (tcgetattr(fd, &g_saved) != 0) return;
    g_fd = fd;
    g_keyMode = g_saved;
    g_keyMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);  // ISIG stays on
    g_keyMode.c_iflag &= ~static_cast<tcflag_t>(ICRNL);          // Enter gives 13
    g_keyMode.c_cc[VMIN] = 1;
    g_keyMode.c_cc[VTIME] = 0;
    for (int i = 0; i < kSignalCount; ++i) {
      struct sigaction sa;
      std::memset(&sa, 0, sizeof sa);
      sa.sa_handler = OnSignal;
      sigemptyset(&sa.sa_mask);
      sigaction(kSignals[i], nullptr, &old_[i]);
      // A signal the caller chose to ignore stays ignored.
      if (old_[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &sa, nullptr);
    }
    g_inKeyMode = 1;
    active_ = tcsetattr(fd, TCSANOW, &g_keyMode) == 0;
    if (!active_) Restore();
  }
  ~KeyMode() {
    if (active_) Restore();
  }
  KeyMode(const KeyMode&) = delete;
  KeyMode& operator=(const KeyMode&) = delete;

  // Waits at most a tenth of a second for further bytes (of an escape sequence).
  void ShortWait() {
    struct termios t = g_keyMode;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 1;
    tcsetattr(g_fd, TCSANOW, &t);
  }

 private:
  void Restore() {
    tcsetattr(g_fd, TCSANOW, &g_saved);
    g_inKeyMode = 0;
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &old_[i], nullptr);
    active_ = false;
  }

  struct sigaction old_[kSignalCount];
  bool active_ = false;
};

// One byte; 0 bytes read means timeout (in the short wait) or end.
ssize_t ReadByte(int fd, std::uint8_t& byte) {
  for (;;) {
    const ssize_t n = read(fd, &byte, 1);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// Scan codes of the PC keyboard.
std::uint8_t LetterScanCode(char c) {
  static const char* const kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static const int kFirst[] = {16, 30, 44};
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (int r = 0; r < 3; ++r) {
    const char* p = std::strchr(kRows[r], c);
    if (c != 0 && p != nullptr) return static_cast<std::uint8_t>(kFirst[r] + (p - kRows[r]));
  }
  return 0;
}

std::uint8_t FinalLetterScanCode(char c) {
  switch (c) {
    case 'A': return 72;  // up
    case 'B': return 80;  // down
    case 'C': return 77;  // right
    case 'D': return 75;  // left
    case 'H': return 71;  // home
    case 'F': return 79;  // end
    case 'P': return 59;  // F1 .. F4 (Esc O P .. S)
    case 'Q': return 60;
    case 'R': return 61;
    case 'S': return 62;
    default: return 0;
  }
}

std::uint8_t TildeScanCode(int code) {
  switch (code) {
    case 1: case 7: return 71;   // home
    case 2: return 82;           // insert
    case 3: return 83;           // delete
    case 4: case 8: return 79;   // end
    case 5: return 73;           // page up
    case 6: return 81;           // page down
    case 11: return 59; case 12: return 60; case 13: return 61; case 14: return 62;
    case 15: return 63;
    case 17: return 64; case 18: return 65; case 19: return 66; case 20: return 67;
    case 21: return 68;
    case 23: return 133;  // F11
    case 24: return 134;  // F12
    default: return 0;
  }
}

bool IsFinalByte(char c) { return c >= 0x40 && c <= 0x7e; }

}  // namespace

std::deque<std::uint8_t> DecodeEscape(const std::string& tail) {
  if (tail.empty()) return {27};
  const char lead = tail[0];
  if (lead == '[' && tail.size() >= 3 && tail[1] == '[') {
    // The Linux console's F1 .. F5: Esc [ [ A .. E.
    const char c = tail[2];
    return {0, static_cast<std::uint8_t>(c >= 'A' && c <= 'E' ? 59 + (c - 'A') : 0)};
  }
  if (lead == '[' || lead == 'O') {
    const char final = tail.back();
    if (final == '~') {
      int code = 0;
      for (std::size_t i = 1; i < tail.size() && tail[i] >= '0' && tail[i] <= '9'; ++i) {
        code = code * 10 + (tail[i] - '0');
        if (code > 1000) break;
      }
      return {0, TildeScanCode(code)};
    }
    return {0, FinalLetterScanCode(final)};
  }
  // Alt + key: the terminal sends Esc before the key.
  const std::uint8_t alt = LetterScanCode(lead);
  if (alt != 0) return {0, alt};
  std::deque<std::uint8_t> keys{27};
  for (char c : tail) keys.push_back(static_cast<std::uint8_t>(c));
  return keys;
}

FdInput::FdInput(int fd) : fd_(fd), terminal_(isatty(fd) == 1) {}

bool FdInput::Fill() {
  if (ended_) return false;
  char chunk[4096];
  ssize_t n;
  do {
    n = read(fd_, chunk, sizeof chunk);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    ended_ = true;  // end of input, or an input that cannot be read any more
    if (n < 0) readError_ = std::strerror(errno);
    return false;
  }
  if (pos_ > 0) {
    buffer_.erase(0, pos_);
    scanned_ -= std::min(scanned_, pos_);
    pos_ = 0;
  }
  buffer_.append(chunk, static_cast<std::size_t>(n));
  return true;
}

bool FdInput::NextLine(std::string& line) {
  for (;;) {
    // Only the bytes not yet looked at are searched, so a long line costs its length.
    const std::size_t end = buffer_.find('\n', std::max(pos_, scanned_));
    if (end != std::string::npos) {
      line.assign(buffer_, pos_, end - pos_);
      pos_ = end + 1;
      scanned_ = pos_;
      break;
    }
    scanned_ = buffer_.size();
    if (!Fill()) {
      if (pos_ >= buffer_.size()) return false;
      line.assign(buffer_, pos_, std::string::npos);  // a last line without its end
      pos_ = buffer_.size();
      break;
    }
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool FdInput::ReadKey(std::uint8_t& key) {
  if (!queued_.empty()) {
    key = queued_.front();
    queued_.pop_front();
    return true;
  }
  if (pos_ >= buffer_.size() && terminal_ && !ended_) return ReadTerminalKey(key);
  if (pos_ >= buffer_.size() && !Fill()) return false;
  key = static_cast<std::uint8_t>(buffer_[pos_++]);
  return true;
}

bool FdInput::ReadTerminalKey(std::uint8_t& key) {
  KeyMode mode(fd_);
  std::uint8_t byte = 0;
  const ssize_t got = ReadByte(fd_, byte);
  if (got <= 0) {
    ended_ = true;
    if (got < 0) readError_ = std::strerror(errno);
    return false;
  }
  if (byte != 27) {
    key = byte;
    return true;
  }
  // Esc alone, or the start of a sequence sent by one key.
  mode.ShortWait();
  std::string tail;
  std::uint8_t next = 0;
  if (ReadByte(fd_, next) > 0) {
    tail.push_back(static_cast<char>(next));
    if (next == '[' || next == 'O') {
      while (tail.size() < 16 && ReadByte(fd_, next) > 0) {
        tail.push_back(static_cast<char>(next));
        if (IsFinalByte(static_cast<char>(next)) && !(tail.size() == 2 && next == '[')) break;
      }
    }
  }
  queued_ = DecodeEscape(tail);
  key = queued_.front();
  queued_.pop_front();
  return true;
}

StdioSink::StdioSink(std::FILE* file, std::string lineEnd, bool owned)
    : file_(file), lineEnd_(std::move(lineEnd)), owned_(owned) {}

StdioSink::~StdioSink() {
  if (owned_ && file_ != nullptr) std::fclose(file_);
}

bool StdioSink::Fail() {
  error_ = std::strerror(errno != 0 ? errno : EIO);
  return false;
}

bool StdioSink::Write(std::string_view text) {
  if (file_ == nullptr) return false;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) return Fail();
  if (std::fflush(file_) != 0) return Fail();
  return true;
}

bool StdioSink::EndLine() { return Write(lineEnd_); }

bool StdioSink::Close() {
  if (file_ == nullptr) return true;
  errno = 0;
  bool ok;
  if (owned_) {
    ok = std::fclose(file_) == 0;
    file_ = nullptr;
  } else {
    ok = std::fflush(file_) == 0;
  }
  return ok || Fail();
}

namespace {

// The printer's lines through an output file: a printer file takes the place of an
// older one only once every line was written; a device gets each line at once.
class PrinterSink : public LineSink {
 public:
  explicit PrinterSink(std::unique_ptr<outfile::OutputFile> out) : out_(std::move(out)) {}
  bool Write(std::string_view text) override { return out_->Write(text); }
  bool EndLine() override { return out_->Write("\r\n"); }
  bool Close() override { return out_->Commit(); }
  std::string ErrorText() const override { return Reason(out_->Error()); }

 private:
  // The error text without the leading "cannot write PATH: ", which the report names.
  static std::string Reason(const std::string& error) {
    const std::size_t colon = error.rfind(": ");
    return colon == std::string::npos ? error : error.substr(colon + 2);
  }
  std::unique_ptr<outfile::OutputFile> out_;
};

}  // namespace

std::unique_ptr<LineSink> OpenPrinter(const std::string& path, std::string& reason) {
  std::string error;
  std::unique_ptr<outfile::OutputFile> out = outfile::OutputFile::Open(path, error);
  if (!out) {
    const std::string prefix = "cannot write " + path + ": ";
    reason = error.starts_with(prefix) ? error.substr(prefix.size()) : error;
    return nullptr;
  }
  return std::make_unique<PrinterSink>(std::move(out));
}

}  // namespace kintab
