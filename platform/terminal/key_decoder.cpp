#include "terminal/key_decoder.h"

#include <charconv>
#include <cstdlib>

#include "platform/cp437.h"

namespace pc::term {
namespace {

constexpr std::uint8_t kEscByte = 0x1b;
constexpr std::size_t kMaxParams = 16;  // longer "sequences" are noise, not keys
constexpr std::uint8_t kShiftTabScan = 15;

Key Ext(std::uint8_t scan) { return Key::Extended(scan); }

std::optional<std::uint8_t> AltLetter(char c) { return AltScanCode(c); }

// The first number of a parameter string such as "15" or "1;5" (0 when absent).
int FirstParam(const std::string& params) {
  int value = 0;
  std::from_chars(params.data(), params.data() + params.size(), value);
  return value;
}

// Keys of the xterm/tmux "CSI n ~" form, and the rxvt/putty F1..F4 variant.
std::optional<std::uint8_t> TildeKey(int n) {
  switch (n) {
    case 1: case 7: return scan::kHome;
    case 2: return scan::kIns;
    case 3: return scan::kDel;
    case 4: case 8: return scan::kEnd;
    case 5: return scan::kPgUp;
    case 6: return scan::kPgDn;
    case 11: case 12: case 13: case 14: case 15: return FunctionScanCode(n - 10);
    case 17: case 18: case 19: case 20: case 21: return FunctionScanCode(n - 11);
    default: return std::nullopt;  // F11, F12, paste brackets and the like
  }
}

// Final letters shared by CSI and SS3: cursor keys, Home, End, F1..F4.
std::optional<std::uint8_t> LetterKey(char final) {
  switch (final) {
    case 'A': return scan::kUp;
    case 'B': return scan::kDown;
    case 'C': return scan::kRight;
    case 'D': return scan::kLeft;
    case 'H': return scan::kHome;
    case 'F': return scan::kEnd;
    case 'P': return FunctionScanCode(1);
    case 'Q': return FunctionScanCode(2);
    case 'R': return FunctionScanCode(3);
    case 'S': return FunctionScanCode(4);
    default: return std::nullopt;
  }
}

}  // namespace

KeyDecoder::KeyDecoder(int escapeDelayMs) : escapeDelayMs_(escapeDelayMs < 0 ? 0 : escapeDelayMs) {}

std::optional<std::uint64_t> KeyDecoder::Deadline() const {
  if (state_ == State::Ground) return std::nullopt;
  // Resolved once pending longer than the delay: bytes of the same millisecond (with
  // a delay of 0) still belong to the sequence.
  return lastByteMs_ + static_cast<std::uint64_t>(escapeDelayMs_) + 1;
}

void KeyDecoder::Feed(std::string_view bytes, std::uint64_t nowMs, std::vector<Key>& out) {
  if (bytes.empty()) return;
  Expire(nowMs, out);  // a gap of the escape delay or more ends the pending sequence
  lastByteMs_ = nowMs;
  for (char c : bytes) Byte(static_cast<std::uint8_t>(c), out);
}

void KeyDecoder::Expire(std::uint64_t nowMs, std::vector<Key>& out) {
  auto deadline = Deadline();
  if (deadline && nowMs >= *deadline) Resolve(out);
}

// What a sequence cut short by time means.
void KeyDecoder::Resolve(std::vector<Key>& out) {
  switch (state_) {
    case State::Ground:
      break;
    case State::Esc:
      out.push_back(Key::Char(ascii::kEsc));
      break;
    case State::Csi:  // ESC [ alone is Alt+[, which the keyboard does not have
      if (params_.empty()) {
        out.push_back(Key::Char(ascii::kEsc));
        out.push_back(Key::Char('['));
      }
      break;
    case State::Ss3:
      if (params_.empty()) out.push_back(Ext(*AltLetter('O')));
      break;
    case State::LinuxFn:
    case State::Utf8:
      break;  // an unfinished sequence or character is dropped
  }
  state_ = State::Ground;
  params_.clear();
  utf8Left_ = 0;
}

void KeyDecoder::Byte(std::uint8_t b, std::vector<Key>& out) {
  switch (state_) {
    case State::Ground:
      if (b == kEscByte) {
        state_ = State::Esc;
      } else if (b == 0x7f) {
        out.push_back(Key::Char(ascii::kBackspace));  // what most terminals send for Backspace
      } else if (b == 0) {
        // Ctrl+Space: the keyboard has no such key, and a 0 would read as an extended key
      } else if (b < 0x80) {
        out.push_back(Key::Char(b));
      } else if ((b & 0xe0) == 0xc0) {
        state_ = State::Utf8, codePoint_ = b & 0x1f, utf8Left_ = 1;
      } else if ((b & 0xf0) == 0xe0) {
        state_ = State::Utf8, codePoint_ = b & 0x0f, utf8Left_ = 2;
      } else if ((b & 0xf8) == 0xf0) {
        state_ = State::Utf8, codePoint_ = b & 0x07, utf8Left_ = 3;
      }  // a stray continuation byte is dropped
      return;

    case State::Utf8:
      if ((b & 0xc0) != 0x80) {  // broken character: drop it, start over with this byte
        state_ = State::Ground;
        Byte(b, out);
        return;
      }
      codePoint_ = (codePoint_ << 6) | (b & 0x3f);
      if (--utf8Left_ == 0) {
        state_ = State::Ground;
        if (auto code = UnicodeToCp437(codePoint_)) out.push_back(Key::Char(*code));
      }
      return;

    case State::Esc:
      if (b == '[') {
        state_ = State::Csi;
      } else if (b == 'O') {
        state_ = State::Ss3;
      } else if (auto scan = AltLetter(static_cast<char>(b))) {
        out.push_back(Ext(*scan));
        state_ = State::Ground;
      } else if (b == kEscByte) {
        out.push_back(Key::Char(ascii::kEsc));  // Esc pressed twice; the second may start a sequence
      } else {
        out.push_back(Key::Char(ascii::kEsc));  // Alt with a key that has no Alt code of its own
        state_ = State::Ground;
        Byte(b, out);
      }
      return;

    case State::Csi:
      if (b == '[' && params_.empty()) {
        state_ = State::LinuxFn;  // the Linux console's F1..F5: ESC [ [ A..E
      } else if (b >= 0x20 && b <= 0x3f && params_.size() < kMaxParams) {
        params_.push_back(static_cast<char>(b));
      } else if (b >= 0x40 && b <= 0x7e) {
        FinishCsi(static_cast<char>(b), out);
      } else {  // not a sequence after all: drop what was collected
        state_ = State::Ground;
        params_.clear();
        if (b == kEscByte || b < 0x20) Byte(b, out);
      }
      return;

    case State::Ss3:
      if (b >= 0x30 && b <= 0x3f && params_.size() < kMaxParams) {
        params_.push_back(static_cast<char>(b));  // modifiers, as some terminals send them
      } else if (b >= 0x40 && b <= 0x7e) {
        FinishSs3(static_cast<char>(b), out);
      } else {
        state_ = State::Ground;
        params_.clear();
        if (b == kEscByte || b < 0x20) Byte(b, out);
      }
      return;

    case State::LinuxFn:
      if (b >= 'A' && b <= 'E') out.push_back(Ext(FunctionScanCode(b - 'A' + 1)));
      state_ = State::Ground;
      return;
  }
}

void KeyDecoder::FinishCsi(char final, std::vector<Key>& out) {
  std::optional<std::uint8_t> scan;
  if (final == '~') {
    scan = TildeKey(FirstParam(params_));
  } else if (final == 'Z') {
    scan = kShiftTabScan;
  } else if (params_.empty() || params_[0] != '?') {
    scan = LetterKey(final);  // also with modifiers: CSI 1;5A is Ctrl+Up, read as Up
  }
  if (scan) out.push_back(Ext(*scan));
  state_ = State::Ground;
  params_.clear();
}

void KeyDecoder::FinishSs3(char final, std::vector<Key>& out) {
  if (final == 'M') {
    out.push_back(Key::Char(ascii::kEnter));  // Enter of the numeric keypad
  } else if (auto scan = LetterKey(final)) {
    out.push_back(Ext(*scan));
  }
  state_ = State::Ground;
  params_.clear();
}

std::vector<Key> DecodeKeys(const std::vector<TimedBytes>& input, std::uint64_t endMs, int escapeDelayMs) {
  KeyDecoder decoder(escapeDelayMs);
  std::vector<Key> keys;
  for (const auto& chunk : input) decoder.Feed(chunk.bytes, chunk.atMs, keys);
  decoder.Expire(endMs, keys);
  return keys;
}

int EscapeDelayFromEnvironment() {
  const char* text = std::getenv("ESCDELAY");
  if (text == nullptr || *text == '\0') return kDefaultEscapeDelayMs;
  int value = 0;
  std::string_view s(text);
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size() || value < 0 || value > 2000) return kDefaultEscapeDelayMs;
  return value;
}

}  // namespace pc::term
