// Reading numbers from a line stream.
//
// The grammar of a value. A value is the run of characters above the blank that
// follows any blanks, tabs and line ends; only its first 32 characters count (the rest
// of the run is consumed and ignored). The run must match as a whole:
//
//   integer = [sign] digit {digit}
//   real    = [sign] mantissa [exponent]
//   mantissa = digit {digit} ["." {digit}]  |  "." digit {digit}
//   exponent = ("E" | "e") [sign] digit {digit}
//   sign    = "+" | "-"
//
// Decisions, each covered by a test:
//   "1."     real 1 (a point with no fraction digits after at least one digit)
//   ".5"     real 0.5 (no digit before the point when one follows it)
//   "+7"     integer 7 and real 7 (a plus sign is allowed)
//   "1e5"    real 100000; not an integer
//   "1E+05"  real 100000 (either case of E, signed exponent, leading zeros)
//   "1e"     error: an exponent needs at least one digit
//   "--1"    error: one sign at most
//   "1,5"    error: a comma is not a decimal separator (the whole run "1,5" is read)
//   "32768", "-32769"  error for a 16-bit integer (no wrap-around); -32768..32767 fit
//   "7.0"    error for an integer: integers have neither point nor exponent
//   "1e400"  error: a real that overflows double precision is refused, so no infinity
//            gets in; a real too small for double precision becomes 0 or the nearest
//            subnormal number
//   "nan", "inf", "0x10", "1_000", "1d5"  errors: no other spellings
// A failed value is consumed all the same; the caller stops reading after an error.

#include "common/numread.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace num {
namespace {

constexpr std::size_t kMaxCounted = 32;

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the digit run starting at `i`.
std::size_t DigitRun(const std::string& s, std::size_t i) {
  std::size_t n = 0;
  while (i + n < s.size() && IsDigit(s[i + n])) ++n;
  return n;
}

bool MatchesInteger(const std::string& s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const std::size_t n = DigitRun(s, i);
  return n > 0 && i + n == s.size();
}

bool MatchesReal(const std::string& s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const std::size_t intDigits = DigitRun(s, i);
  i += intDigits;
  std::size_t fracDigits = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    fracDigits = DigitRun(s, i);
    i += fracDigits;
  }
  if (intDigits == 0 && fracDigits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t expDigits = DigitRun(s, i);
    if (expDigits == 0) return false;
    i += expDigits;
  }
  return i == s.size();
}

}  // namespace

bool ParseInt16(const std::string& token, std::int16_t& value) {
  if (!MatchesInteger(token)) return false;
  // Accumulate with a bound so that long digit runs cannot overflow.
  std::size_t i = 0;
  bool negative = false;
  if (token[i] == '+' || token[i] == '-') negative = token[i++] == '-';
  long magnitude = 0;
  for (; i < token.size(); ++i) {
    magnitude = magnitude * 10 + (token[i] - '0');
    if (magnitude > 32768) return false;
  }
  const long v = negative ? -magnitude : magnitude;
  if (v > 32767) return false;
  value = static_cast<std::int16_t>(v);
  return true;
}

bool ParseReal(const std::string& token, double& value) {
  if (!MatchesReal(token)) return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(token.c_str(), &end);
  if (end != token.c_str() + token.size()) return false;
  if (std::isinf(v)) return false;  // overflow (strtod sets ERANGE and gives HUGE_VAL)
  value = v;                        // underflow: 0 or a subnormal, accepted
  return true;
}

ReadStatus NumberReader::NextToken(std::string& token) {
  for (;;) {
    if (!havePending_) {
      if (!source_.NextLine(line_)) return ReadStatus::EndOfInput;
      pos_ = 0;
      havePending_ = true;
    }
    while (pos_ < line_.size() && IsBlank(line_[pos_])) ++pos_;
    if (pos_ < line_.size()) break;
    havePending_ = false;  // the line end is skipped like a blank
  }
  const std::size_t start = pos_;
  while (pos_ < line_.size() && !IsBlank(line_[pos_])) ++pos_;
  token = line_.substr(start, pos_ - start);
  if (token.size() > kMaxCounted) token.resize(kMaxCounted);
  lastToken_ = token;
  return ReadStatus::Ok;
}

ReadStatus NumberReader::ReadInt16(std::int16_t& value) {
  std::string token;
  const ReadStatus s = NextToken(token);
  if (s != ReadStatus::Ok) return s;
  return ParseInt16(token, value) ? ReadStatus::Ok : ReadStatus::BadNumber;
}

ReadStatus NumberReader::ReadReal(double& value) {
  std::string token;
  const ReadStatus s = NextToken(token);
  if (s != ReadStatus::Ok) return s;
  return ParseReal(token, value) ? ReadStatus::Ok : ReadStatus::BadNumber;
}

ReadStatus NumberReader::ReadText(std::string& text, std::size_t maxLength) {
  if (!havePending_) {
    if (!source_.NextLine(line_)) return ReadStatus::EndOfInput;
    pos_ = 0;
    havePending_ = true;
  }
  text = line_.substr(pos_);
  if (text.size() > maxLength) text.resize(maxLength);
  pos_ = line_.size();
  return ReadStatus::Ok;
}

ReadStatus NumberReader::DiscardLine() {
  if (!havePending_) {
    if (!source_.NextLine(line_)) return ReadStatus::EndOfInput;
  }
  line_.clear();
  pos_ = 0;
  havePending_ = false;
  return ReadStatus::Ok;
}

}  // namespace num

namespace num {

bool StreamLineSource::NextLine(std::string& line) {
  if (!std::getline(in_, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool StringLineSource::NextLine(std::string& line) {
  if (next_ >= lines_.size()) return false;
  line = lines_[next_++];
  return true;
}

}  // namespace num
