#include "ravost/output/json.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace ravost::output {

namespace {

// Length of the valid UTF-8 sequence at the start of `s`, 0 when it is not one.
std::size_t Utf8Length(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  std::size_t n = 0;
  std::uint32_t cp = 0;
  if (b0 < 0x80) return 1;
  if ((b0 & 0xE0) == 0xC0) {
    n = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4;
    cp = b0 & 0x07;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values beyond U+10FFFF are not valid.
  static constexpr std::uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    // The plain run up to the next byte that needs care, in one append.
    std::size_t plain = i;
    while (plain < text.size()) {
      const auto c = static_cast<unsigned char>(text[plain]);
      if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') break;
      ++plain;
    }
    if (plain > i) {
      out.append(text.data() + i, plain - i);
      i = plain;
      if (i == text.size()) break;
    }
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; ++i; continue;
      case '\\': out += "\\\\"; ++i; continue;
      case '\n': out += "\\n"; ++i; continue;
      case '\r': out += "\\r"; ++i; continue;
      case '\t': out += "\\t"; ++i; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7F) {
      fmt::format_to(std::back_inserter(out), "\\u{:04x}", c);
      ++i;
      continue;
    }
    const std::size_t n = Utf8Length(text.substr(i));
    if (n == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD
      ++i;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  out += '"';
}

namespace {

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr std::uint64_t kPowersOf10[] = {1,
                                         10,
                                         100,
                                         1000,
                                         10000,
                                         100000,
                                         1000000,
                                         10000000,
                                         100000000,
                                         1000000000,
                                         10000000000,
                                         100000000000,
                                         1000000000000,
                                         10000000000000,
                                         100000000000000,
                                         1000000000000000,
                                         10000000000000000,
                                         100000000000000000,
                                         1000000000000000000,
                                         10000000000000000000u};

int DigitCount(std::uint64_t n) {
  // log10 from the bit length, then one comparison.
  n |= 1;  // 0 has one digit; no power of 10 above 1 is odd
  const int guess = (std::bit_width(n) * 1233) >> 12;
  return guess + (n >= kPowersOf10[guess]);
}

// The eight decimal digits of `n` (below 10^8), leading zeros included, as the bytes of a
// little-endian word: both halves of four digits at once, then their hundreds and tens,
// in lanes of one word (no division).
static_assert(std::endian::native == std::endian::little, "EightDigits writes its bytes lowest first");
std::uint64_t EightDigits(std::uint32_t n) {
  const std::uint64_t merged = (n / 10000) | (static_cast<std::uint64_t>(n % 10000) << 32);
  const std::uint64_t hundreds = ((merged * 10486) >> 20) & ((0x7FULL << 32) | 0x7F);
  const std::uint64_t belowHundred = merged - 100 * hundreds;
  const std::uint64_t pairs = (belowHundred << 16) + hundreds;
  std::uint64_t tens = ((pairs * 103) >> 10) & ((0xFULL << 48) | (0xFULL << 32) | (0xFULL << 16) | 0xF);
  tens += (pairs - 10 * tens) << 8;
  return tens + 0x3030303030303030ULL;
}

// The `count` digits of `n` (at most 20) from `start` on, in whole words of eight bytes:
// a number of fewer than eight digits overwrites the bytes after it up to the eighth (the
// writers' room of kMaxShortest takes them).
void WriteDigits(char* start, std::uint64_t n, int count) {
  const auto store = [](char* p, std::uint64_t word) { std::memcpy(p, &word, 8); };
  // The leading zeros of a word's eight digits are its lowest bytes: shifted out.
  const auto leading = [](std::uint64_t x, int digits) {
    return EightDigits(static_cast<std::uint32_t>(x)) >> (8 * (8 - digits));
  };
  if (count <= 8) {
    store(start, leading(n, count));
  } else if (count <= 16) {
    store(start, leading(n / 100000000, count - 8));
    store(start + count - 8, EightDigits(static_cast<std::uint32_t>(n % 100000000)));
  } else {
    const std::uint64_t top = n / 10000000000000000u;
    if (count == 17)  // the most a double's shortest digits take: one digit before sixteen
      *start = static_cast<char>('0' + top);
    else
      store(start, leading(top, count - 16));
    store(start + count - 16, EightDigits(static_cast<std::uint32_t>(n / 100000000 % 100000000)));
    store(start + count - 8, EightDigits(static_cast<std::uint32_t>(n % 100000000)));
  }
}

}  // namespace

// The text of fmt's "{}" (fixed notation for decimal exponents from -4 to 15, else d.ddde±XX),
// laid out here from fmt's own shortest digits: fmt's general writer spends twice as long
// as the digits take, and the batch writes some fifteen numbers a case.
char* WriteShortest(char* p, double value) {
  if (std::signbit(value)) {
    *p++ = '-';
    value = -value;
  }
  if (!std::isfinite(value)) {
    std::memcpy(p, std::isnan(value) ? "nan" : "inf", 3);
    return p + 3;
  }
  const auto decimal = fmt::detail::dragonbox::to_decimal(value);
  const std::uint64_t digits = decimal.significand;
  const int count = DigitCount(digits);
  const int exponent = decimal.exponent;  // of the last digit
  const int leading = exponent + count - 1;  // of the first digit
  if (leading < -4 || leading >= 16) {
    // d[.ddd]e±XX
    WriteDigits(p + (count > 1), digits, count);
    if (count > 1) {
      p[0] = p[1];
      p[1] = '.';
      p += count + 1;
    } else {
      p += 1;
    }
    *p++ = 'e';
    int e = leading;
    *p++ = e < 0 ? '-' : '+';
    if (e < 0) e = -e;
    if (e >= 100) {
      *p++ = static_cast<char>('0' + e / 100);
      e %= 100;
    }
    *p++ = kDigitPairs[2 * e];
    *p++ = kDigitPairs[2 * e + 1];
  } else if (exponent >= 0) {
    // ddd000
    WriteDigits(p, digits, count);
    p += count;
    for (int i = 0; i < exponent; ++i) *p++ = '0';
  } else if (leading >= 0) {
    // dd.ddd
    const int whole = leading + 1;
    WriteDigits(p + 1, digits, count);
    for (int i = 0; i < whole; ++i) p[i] = p[i + 1];
    p[whole] = '.';
    p += count + 1;
  } else {
    // 0.000ddd
    *p++ = '0';
    *p++ = '.';
    for (int i = -1; i > leading; --i) *p++ = '0';
    WriteDigits(p, digits, count);
    p += count;
  }
  return p;
}

void AppendShortest(std::string& out, double value) {
  char buffer[kMaxShortest];
  out.append(buffer, static_cast<std::size_t>(WriteShortest(buffer, value) - buffer));
}

char* WriteJsonNumber(char* p, double value) {
  if (!std::isfinite(value)) {
    std::memcpy(p, "null", 4);
    return p + 4;
  }
  return WriteShortest(p, value);
}

void AppendJsonNumber(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  AppendShortest(out, value);
}

void AppendJsonValue(std::string& out, const Value& value) {
  struct Visitor {
    std::string& out;
    void operator()(std::monostate) const { out += "null"; }
    void operator()(bool b) const { out += b ? "true" : "false"; }
    void operator()(std::int64_t i) const {
      char buffer[24];
      const char* end = fmt::format_to(buffer, FMT_COMPILE("{}"), i);
      out.append(buffer, static_cast<std::size_t>(end - buffer));
    }
    void operator()(double d) const { AppendJsonNumber(out, d); }
    void operator()(const std::string& s) const { AppendJsonString(out, s); }
  };
  std::visit(Visitor{out}, value);
}

}  // namespace ravost::output
