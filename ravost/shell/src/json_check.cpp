#include "ravost/json_check.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace ravost::json_check {
namespace {

constexpr std::string_view kTape =
    "The JSON document has an improper structure: missing or superfluous commas, braces, missing keys, etc.";
constexpr std::string_view kDepth = "The JSON document was too deep (too many nested objects and arrays)";
constexpr std::string_view kString = "Problem while parsing a string";
constexpr std::string_view kTrue = "Problem while parsing an atom starting with the letter 't'";
constexpr std::string_view kFalse = "Problem while parsing an atom starting with the letter 'f'";
constexpr std::string_view kNull = "Problem while parsing an atom starting with the letter 'n'";
constexpr std::string_view kNumber = "Problem while parsing a number";
constexpr std::string_view kUtf8 = "The input is not valid UTF-8";
constexpr std::string_view kEmpty = "Empty: no JSON found";
constexpr std::string_view kUnescaped = "Within strings, some characters must be escaped, we found unescaped characters";
constexpr std::string_view kUnclosed = "A string is opened, but never closed.";

bool IsOp(unsigned char c) { return c == '{' || c == '}' || c == '[' || c == ']' || c == ':' || c == ','; }
bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool EndsValue(unsigned char c) { return IsOp(c) || IsSpace(c); }

bool ValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int more = 0;
    std::uint32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) more = 1, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) more = 2, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) more = 3, cp = c & 0x07;
    else return false;
    if (i + static_cast<std::size_t>(more) >= s.size()) return false;
    for (int k = 1; k <= more; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if ((more == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += static_cast<std::size_t>(more) + 1;
  }
  return true;
}

// The structure walk over the places where tokens start (brackets, braces, colons,
// commas, opening quotes and the first character of every other run).
class Walk {
 public:
  Walk(std::string_view text, std::vector<std::size_t> starts) : text_(text), starts_(std::move(starts)) {}

  std::string_view Run() {
    std::string_view problem;
    const std::size_t first = Next();
    const unsigned char c = Char(first);
    if ((c == '{' && Char(starts_.back()) != '}') || (c == '[' && Char(starts_.back()) != ']')) return kTape;
    if ((c == '{' || c == '[') && Char(Peek()) == (c == '{' ? '}' : ']')) {
      Next();
    } else if (c == '{' || c == '[') {
      problem = Scope(c);
    } else {
      problem = Root(first);
    }
    if (!problem.empty()) return problem;
    return next_ == starts_.size() ? std::string_view() : kTape;
  }

 private:
  // Past the last token the walk reads a zero byte, as the parser's padding does.
  unsigned char Char(std::size_t at) const {
    return at < text_.size() ? static_cast<unsigned char>(text_[at]) : '\0';
  }
  // A character a number or word looks at; past the end of a single root value, blanks.
  unsigned char After(std::size_t at) const { return at < text_.size() ? static_cast<unsigned char>(text_[at]) : ' '; }
  std::size_t Next() { return next_ < starts_.size() ? starts_[next_++] : (++next_, text_.size()); }
  std::size_t Peek() const { return next_ < starts_.size() ? starts_[next_] : text_.size(); }

  // The nested objects and arrays from the one opened by `open` (not empty), without
  // recursion.
  std::string_view Scope(unsigned char open) {
    std::vector<bool> isArray;
    int depth = 0;
    bool array = open == '[';
    enum class At { Begin, Field, Value, Continue } at = At::Begin;
    for (;;) {
      switch (at) {
        case At::Begin: {
          if (++depth >= kMaxDepth) return kDepth;
          isArray.resize(static_cast<std::size_t>(depth) + 1);
          isArray[static_cast<std::size_t>(depth)] = array;
          if (array) {
            at = At::Value;
            break;
          }
          const std::size_t key = Next();
          if (Char(key) != '"') return kTape;
          if (!String(key)) return kString;
          at = At::Field;
          break;
        }
        case At::Field:
          if (Char(Next()) != ':') return kTape;
          at = At::Value;
          break;
        case At::Value: {
          const std::size_t v = Next();
          const unsigned char c = Char(v);
          if (c == '{' || c == '[') {
            if (Char(Peek()) == (c == '{' ? '}' : ']')) {
              Next();
              at = At::Continue;
            } else {
              array = c == '[';
              at = At::Begin;
            }
            break;
          }
          if (const std::string_view p = Primitive(v); !p.empty()) return p;
          at = At::Continue;
          break;
        }
        case At::Continue: {
          const unsigned char c = Char(Next());
          if (isArray[static_cast<std::size_t>(depth)]) {
            if (c == ',') {
              at = At::Value;
              break;
            }
            if (c != ']') return kTape;
          } else {
            if (c == ',') {
              const std::size_t key = Next();
              if (Char(key) != '"') return kTape;
              if (!String(key)) return kString;
              at = At::Field;
              break;
            }
            if (c != '}') return kTape;
          }
          if (--depth == 0) return {};
          at = At::Continue;
          break;
        }
      }
    }
  }

  std::string_view Primitive(std::size_t v) {
    switch (Char(v)) {
      case '"': return String(v) ? std::string_view() : kString;
      case 't': return Word(v, "true", false) ? std::string_view() : kTrue;
      case 'f': return Word(v, "false", false) ? std::string_view() : kFalse;
      case 'n': return Word(v, "null", false) ? std::string_view() : kNull;
      default:
        if (Char(v) == '-' || (Char(v) >= '0' && Char(v) <= '9')) return Number(v) ? std::string_view() : kNumber;
        return kTape;
    }
  }

  std::string_view Root(std::size_t v) {
    switch (Char(v)) {
      case 't': return Word(v, "true", true) ? std::string_view() : kTrue;
      case 'f': return Word(v, "false", true) ? std::string_view() : kFalse;
      case 'n': return Word(v, "null", true) ? std::string_view() : kNull;
      default: return Primitive(v);
    }
  }

  // true, false or null, ended by a blank or a structural character (a root value may
  // end with the text instead).
  bool Word(std::size_t v, std::string_view word, bool root) const {
    if (text_.substr(v, word.size()) != word) return false;
    const std::size_t end = v + word.size();
    if (root && end == text_.size()) return true;
    return end < text_.size() && EndsValue(static_cast<unsigned char>(text_[end]));
  }

  static int Hex(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  // Four hexadecimal digits at `at`, or -1.
  long Hex4(std::size_t at) const {
    long v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const int h = Hex(Char(at + k));
      if (h < 0) return -1;
      v = v * 16 + h;
    }
    return v;
  }

  // The escapes of the string whose opening quote is at `v`.
  bool String(std::size_t v) const {
    std::size_t p = v + 1;
    for (;;) {
      const unsigned char c = Char(p);
      if (c == '"') return true;
      if (p >= text_.size()) return false;
      if (c != '\\') {
        ++p;
        continue;
      }
      const unsigned char e = Char(p + 1);
      if (e != 'u') {
        if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' && e != 'r' && e != 't') return false;
        p += 2;
        continue;
      }
      const long cp = Hex4(p + 2);
      p += 6;
      if (cp < 0) return false;
      if (cp >= 0xD800 && cp < 0xDC00) {
        if (Char(p) != '\\' || Char(p + 1) != 'u') return false;
        const long low = Hex4(p + 2);
        if (low < 0xDC00 || low > 0xDFFF) return false;
        p += 6;
      } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
        return false;
      }
    }
  }

  // A number at `v` as the parser reads it: no leading zeros, digits after the point and
  // in the exponent, an integer that fits 64 bits (signed, or unsigned when positive), a
  // finite double, and a blank or structural character after it.
  bool Number(std::size_t v) const {
    std::size_t p = v;
    const bool negative = Char(p) == '-';
    if (negative) ++p;
    const std::size_t digits = p;
    while (After(p) >= '0' && After(p) <= '9') ++p;
    const std::size_t count = p - digits;
    if (count == 0 || (Char(digits) == '0' && count > 1)) return false;
    bool isFloat = false;
    if (After(p) == '.') {
      isFloat = true;
      const std::size_t fraction = ++p;
      while (After(p) >= '0' && After(p) <= '9') ++p;
      if (p == fraction) return false;
    }
    if (After(p) == 'e' || After(p) == 'E') {
      isFloat = true;
      ++p;
      if (After(p) == '-' || After(p) == '+') ++p;
      const std::size_t exponent = p;
      while (After(p) >= '0' && After(p) <= '9') ++p;
      if (p == exponent) return false;
    }
    if (!EndsValue(After(p))) return false;
    if (isFloat) return FiniteDouble(text_.substr(v, p - v));
    // Integers: at most 19 digits negative (down to -2^63), 20 positive (up to 2^64 - 1).
    if (count > (negative ? 19u : 20u)) return false;
    const std::string_view n = text_.substr(digits, count);
    if (count == 19 && negative) return n <= "9223372036854775808";
    if (count == 20) return n <= "18446744073709551615";
    return true;
  }

  // The parser refuses a number whose value is infinite as a double; one too small
  // becomes zero.
  static bool FiniteDouble(std::string_view number) { return std::isfinite(std::strtod(std::string(number).c_str(), nullptr)); }

  std::string_view text_;
  std::vector<std::size_t> starts_;
  std::size_t next_ = 0;
};

}  // namespace

std::string_view FirstProblem(std::string_view text) {
  // The scan of the whole text first.
  std::vector<std::size_t> starts;
  bool inString = false;
  bool escaped = false;
  bool afterScalar = false;  // the character before was part of a word or number
  bool unescaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool isEscaped = escaped;
    escaped = c == '\\' && !isEscaped;
    const bool quote = c == '"' && !isEscaped;
    if (quote) inString = !inString;
    const bool tail = inString != quote;  // inside a string after its opening quote, or its closing quote
    if (tail && c < 0x20) unescaped = true;
    const bool scalar = !IsOp(c) && !IsSpace(c);
    const bool start = (IsOp(c) || (scalar && !afterScalar)) && !tail;
    if (start) starts.push_back(i);
    afterScalar = scalar && !quote;
  }
  if (inString) return kUnclosed;
  if (unescaped) return kUnescaped;
  if (starts.empty()) return kEmpty;
  if (!ValidUtf8(text)) return kUtf8;
  return Walk(text, std::move(starts)).Run();
}

}  // namespace ravost::json_check
