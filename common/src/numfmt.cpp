// Writing numbers: fixed and scientific forms, integers, rounding to even.
//
// Every real goes through the same two steps. First the value is taken to 18
// significant decimal digits (the C library converts the binary value exactly and
// rounds once, to nearest). Then the digits that are shown are rounded half up on those
// decimal digits: when the first dropped digit is 5 or more the last kept digit goes
// up, so halves go away from zero, and a carry past the first digit gives "1" and
// raises the exponent. Working on the decimal digits, not on the binary value, is what
// makes 2.25 with one decimal give 2.3 although 2.25 rounds to 2.2 in binary-exact
// round-half-even arithmetic.

#include "common/numfmt.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace num {
namespace {

constexpr int kSignificant = 18;

// A finite, non-zero magnitude as decimal digits: value = 0.d1 d2 d3 ... * 10^(point),
// i.e. `point` digits stand before the decimal point (negative or zero for values
// below 1).
struct Decimal {
  std::string digits;  // '0'..'9', the first one non-zero
  int point = 0;
};

// The magnitude of a finite, non-zero value taken to 18 significant digits.
Decimal ToDecimal(long double magnitude) {
  char buf[64];
  // d.ddddddddddddddddde[+-]x: 18 significant digits. A value that a double holds
  // exactly (every float, every double) goes through libstdc++'s exact double
  // conversion, which rounds the exact value to nearest, halves to even, as the C
  // library does with "%.17Le", at a fraction of its cost. (The WebAssembly build's
  // libc++ has no such conversion.)
#if !defined(_LIBCPP_VERSION)
  const double exact = static_cast<double>(magnitude);
  if (static_cast<long double>(exact) == magnitude) {
    *std::to_chars(buf, buf + sizeof buf - 1, exact, std::chars_format::scientific, kSignificant - 1).ptr = '\0';
  } else
#endif
  {
    std::snprintf(buf, sizeof buf, "%.*Le", kSignificant - 1, magnitude);
  }
  Decimal d;
  const char* p = buf;
  for (; *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') d.digits.push_back(*p);
  }
  d.point = std::atoi(p + 1) + 1;
  return d;
}

// Keeps the first `keep` digits of `d` (keep may be <= 0 or beyond the digits held),
// rounding half up on the first dropped digit. The result has exactly max(keep, 0)
// digits, or keep + 1 digits after a carry past the first digit (then point grows by
// one). A result that rounds away entirely has no digits.
Decimal RoundToDigits(const Decimal& d, int keep) {
  Decimal r;
  r.point = d.point;
  if (keep < 0) return r;  // the first dropped digit lies below a zero digit: 0
  const int have = static_cast<int>(d.digits.size());
  bool up = keep < have && d.digits[keep] >= '5';
  if (keep <= have) {
    r.digits = d.digits.substr(0, keep);
  } else {
    r.digits = d.digits + std::string(keep - have, '0');
  }
  if (up) {
    int i = keep - 1;
    for (; i >= 0; --i) {
      if (r.digits[i] == '9') {
        r.digits[i] = '0';
      } else {
        ++r.digits[i];
        break;
      }
    }
    if (i < 0) {  // carry past the first digit (or keep == 0 and the digit was >= 5)
      r.digits.insert(r.digits.begin(), '1');
      ++r.point;
    }
  }
  return r;
}

std::string PadLeft(std::string text, int width) {
  if (width > 0 && static_cast<int>(text.size()) < width) {
    text.insert(0, static_cast<std::size_t>(width - static_cast<int>(text.size())), ' ');
  }
  return text;
}

// "NAN", "INF" or "-INF" for a non-finite value; empty for a finite one.
std::string NonFinite(long double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  return {};
}

// The fast path. For a magnitude that a double holds exactly (every float and every
// double), the digits shown are those of x * 10^n rounded half up to a whole number,
// for the n that puts the last digit shown at the units. With 10^n exact (|n| <= 22)
// that product or quotient is formed with one rounding, at most 2^-53 of it off the
// exact value, and the 18-digit value the general path starts from is at most 5e-18
// of it away: so where the part after the units lies farther than 2.5e-16 of the
// product from one half, double arithmetic gives the general path's digits. Closer to
// a half, and outside these ranges, the general path decides.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr double kFastLimit = 1e15;  // the products handled: whole parts exact, digits < 18
constexpr double kHalfMargin = 2.5e-16;

// x * 10^n, or NaN when 10^n is not exact in a double.
double Scale(double x, int n) {
  if (n >= 0) return n <= 22 ? x * kPow10[n] : std::numeric_limits<double>::quiet_NaN();
  return n >= -22 ? x / kPow10[-n] : std::numeric_limits<double>::quiet_NaN();
}

// `s` (a product from Scale, positive) rounded half up, when it lies clear of a half.
bool RoundHalfUp(double s, std::uint64_t& rounded) {
  if (!(s < kFastLimit)) return false;
  const double whole = std::floor(s);
  const double part = s - whole;  // exact
  if (std::fabs(part - 0.5) <= s * kHalfMargin) return false;
  rounded = static_cast<std::uint64_t>(whole) + (part > 0.5 ? 1 : 0);
  return true;
}

// The magnitude as a double when that is exact.
bool AsDouble(long double magnitude, double& x) {
  x = static_cast<double>(magnitude);
  return static_cast<long double>(x) == magnitude;
}

// Writes `v` in decimal at `out`; returns the end.
char* WriteDigits(char* out, std::uint64_t v) {
  char tmp[20];
  int n = 0;
  do {
    tmp[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) *out++ = tmp[--n];
  return out;
}

std::string Padded(const char* text, std::size_t size, int width) {
  const std::size_t pad = width > 0 && static_cast<std::size_t>(width) > size ? static_cast<std::size_t>(width) - size : 0;
  std::string out(pad, ' ');
  out.append(text, size);
  return out;
}

// FormatFixed of a finite non-zero value by the fast path; false when it does not apply.
bool FastFixed(long double value, int width, int decimals, std::string& out) {
  double x;
  if (!AsDouble(std::fabs(value), x) || decimals > 22) return false;
  std::uint64_t r;
  if (!RoundHalfUp(Scale(x, decimals), r)) return false;
  char digits[24];
  const int n = static_cast<int>(WriteDigits(digits, r) - digits);
  char text[64];
  char* p = text;
  if (value < 0) *p++ = '-';
  if (n > decimals) {
    for (int i = 0; i < n - decimals; ++i) *p++ = digits[i];
  } else {
    *p++ = '0';
  }
  if (decimals > 0) {
    *p++ = '.';
    for (int i = n; i < decimals; ++i) *p++ = '0';
    for (int i = n > decimals ? n - decimals : 0; i < n; ++i) *p++ = digits[i];
  }
  out = Padded(text, static_cast<std::size_t>(p - text), width);
  return true;
}

// FormatSci of a finite non-zero value with `significant` digits by the fast path.
bool FastSci(long double value, int width, int significant, std::string& out) {
  double x;
  if (!AsDouble(std::fabs(value), x) || significant > 15) return false;
  // x lies in [2^(b-1), 2^b): its decimal exponent is e or e + 1.
  int b = 0;
  std::frexp(x, &b);
  int e = static_cast<int>(std::floor((b - 1) * 0.30102999566398119521));
  double s = Scale(x, significant - 1 - e);
  const double top = kPow10[significant];
  if (!(std::fabs(s - top) > top * kHalfMargin)) return false;  // at a power of ten, or NaN
  if (s > top) s = Scale(x, significant - 1 - ++e);
  std::uint64_t r;
  if (!RoundHalfUp(s, r)) return false;
  if (r >= static_cast<std::uint64_t>(top)) {  // a carry past the first digit
    r /= 10;
    ++e;
  }
  char digits[24];
  WriteDigits(digits, r);
  char text[40];
  char* p = text;
  *p++ = value < 0 ? '-' : ' ';
  *p++ = digits[0];
  *p++ = '.';
  for (int i = 1; i < significant; ++i) *p++ = digits[i];
  *p++ = 'E';
  *p++ = e < 0 ? '-' : '+';
  const int a = e < 0 ? -e : e;
  for (const int place : {1000, 100, 10, 1}) *p++ = static_cast<char>('0' + a / place % 10);
  out = Padded(text, static_cast<std::size_t>(p - text), width);
  return true;
}

}  // namespace

std::string FormatFixed(long double value, int width, int decimals) {
  if (!std::isfinite(value)) return PadLeft(NonFinite(value), width);
  if (decimals < 0) decimals = 0;
  if (std::string text; value != 0 && FastFixed(value, width, decimals, text)) return text;
  return detail::FormatFixedGeneral(value, width, decimals);
}

std::string FormatSci(long double value, int width) {
  if (!std::isfinite(value)) return PadLeft(NonFinite(value), width);
  const int significant = width - 8 > 2 ? width - 8 : 2;
  if (std::string text; value != 0 && FastSci(value, width, significant, text)) return text;
  return detail::FormatSciGeneral(value, width);
}

std::string detail::FormatFixedGeneral(long double value, int width, int decimals) {
  if (!std::isfinite(value)) return PadLeft(NonFinite(value), width);
  if (decimals < 0) decimals = 0;
  const bool negative = value < 0;  // false for -0.0
  std::string intPart = "0";
  std::string fracPart(static_cast<std::size_t>(decimals), '0');
  if (value != 0) {
    const Decimal d = ToDecimal(std::fabs(value));
    // Digits whose place value is at least 10^-decimals: d.point before the point
    // plus `decimals` after it.
    const Decimal r = RoundToDigits(d, d.point + decimals);
    if (!r.digits.empty()) {
      // r.digits hold exactly r.point integer digits followed by `decimals` decimals,
      // unless r.point is below 1, in which case leading fraction zeros are implied.
      const int intDigits = r.point;
      if (intDigits > 0) {
        intPart = r.digits.substr(0, static_cast<std::size_t>(intDigits));
        fracPart = r.digits.substr(static_cast<std::size_t>(intDigits));
      } else {
        fracPart = std::string(static_cast<std::size_t>(-intDigits), '0') + r.digits;
      }
    }
  }
  std::string text;
  if (negative) text.push_back('-');
  text += intPart;
  if (decimals > 0) {
    text.push_back('.');
    text += fracPart;
  }
  return PadLeft(std::move(text), width);
}

std::string detail::FormatSciGeneral(long double value, int width) {
  if (!std::isfinite(value)) return PadLeft(NonFinite(value), width);
  const int significant = width - 8 > 2 ? width - 8 : 2;
  std::string digits(static_cast<std::size_t>(significant), '0');
  int exponent = 0;
  if (value != 0) {
    const Decimal r = RoundToDigits(ToDecimal(std::fabs(value)), significant);
    digits = r.digits.substr(0, static_cast<std::size_t>(significant));  // a carry gives 1000...
    exponent = r.point - 1;
  }
  std::string text;
  text.push_back(value < 0 ? '-' : ' ');
  text.push_back(digits[0]);
  text.push_back('.');
  text.append(digits, 1, std::string::npos);
  text.push_back('E');
  text.push_back(exponent < 0 ? '-' : '+');
  const int e = exponent < 0 ? -exponent : exponent;  // at most 4951 for a long double
  for (const int place : {1000, 100, 10, 1}) text.push_back(static_cast<char>('0' + e / place % 10));
  return PadLeft(std::move(text), width);
}

std::string FormatInt(long long value, int width) {
  return PadLeft(std::to_string(value), width);
}

std::string FormatRoundEven(long double value, int width) {
  if (!std::isfinite(value)) return PadLeft(NonFinite(value), width);
  // nearbyint rounds in the current rounding mode, which is to nearest with ties to
  // even unless someone changed it; the program never does.
  const long double rounded = std::nearbyint(value);
  constexpr long double kLimit = 9.2e18L;  // comfortably inside long long
  if (std::fabs(rounded) < kLimit) {
    return FormatInt(static_cast<long long>(rounded), width);
  }
  // Beyond 64-bit integers the value is a whole number already; write its digits.
  return FormatFixed(rounded, width, 0);
}

std::string CutTo(std::string text, std::size_t width) {
  if (text.size() > width) text.resize(width);
  return text;
}

}  // namespace num
