// Decimal text to double and back, with std::from_chars / std::to_chars semantics on
// every standard library we build with. (The WebAssembly build's C++ library has the
// integer conversions only; there the same grammar is read by hand and the digits are
// rounded by the C library, which rounds correctly.)
#pragma once

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace nt {

// ParseDouble(first, last, value): as std::from_chars(first, last, value) with
// std::chars_format::general: an optional '-', digits with an optional point and exponent,
// or inf / infinity / nan; no leading blanks or '+'. On failure `value` is left alone.
//
// FormatShortest(first, last, value): as std::to_chars(first, last, value), the shortest
// text that reads back as `value` (a double or a float).

namespace detail {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

inline bool MatchWord(const char* p, const char* last, const char* word) {
  for (; *word; ++word, ++p) {
    if (p == last) return false;
    char c = *p;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != *word) return false;
  }
  return true;
}

// The by-hand conversions, for a library without the floating-point ones (and tested
// against the library's own where it has them).
inline std::from_chars_result ParseDoubleByHand(const char* first, const char* last, double& value) {
  const char* p = first;
  const bool negative = p != last && *p == '-';
  if (negative) ++p;
  if (MatchWord(p, last, "inf")) {
    p += MatchWord(p, last, "infinity") ? 8 : 3;
    value = negative ? -HUGE_VAL : HUGE_VAL;
    return {p, std::errc()};
  }
  if (MatchWord(p, last, "nan")) {
    value = negative ? -NAN : NAN;
    return {p + 3, std::errc()};
  }
  std::size_t digits = 0;
  while (p != last && IsDigit(*p)) ++p, ++digits;
  if (p != last && *p == '.') {
    ++p;
    while (p != last && IsDigit(*p)) ++p, ++digits;
  }
  if (digits == 0) return {first, std::errc::invalid_argument};
  if (p != last && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q != last && (*q == '+' || *q == '-')) ++q;
    if (q != last && IsDigit(*q)) {
      while (q != last && IsDigit(*q)) ++q;
      p = q;
    }
  }
  const std::string text(first, p);
  errno = 0;
  const double v = std::strtod(text.c_str(), nullptr);
  // Out of range is an overflow or an underflow to zero; a subnormal result is a result.
  if (errno == ERANGE && (std::isinf(v) || v == 0)) return {p, std::errc::result_out_of_range};
  value = v;
  return {p, std::errc()};
}

// The shortest text that reads back as the same value: a double (up to 17 digits) or a
// float (up to 9).
template <class Real>
std::to_chars_result FormatShortestByHand(char* first, char* last, Real value) {
  constexpr bool kSingle = sizeof(Real) == sizeof(float);
  char buffer[40];
  int n = 0;
  if (std::isnan(value)) {
    n = std::snprintf(buffer, sizeof buffer, "%s", std::signbit(value) ? "-nan" : "nan");
  } else if (std::isinf(value)) {
    n = std::snprintf(buffer, sizeof buffer, "%s", value < 0 ? "-inf" : "inf");
  } else {
    for (int precision = 1; precision <= (kSingle ? 9 : 17); ++precision) {
      n = std::snprintf(buffer, sizeof buffer, "%.*g", precision, static_cast<double>(value));
      const Real back = kSingle ? static_cast<Real>(std::strtof(buffer, nullptr)) : static_cast<Real>(std::strtod(buffer, nullptr));
      if (back == value) break;
    }
  }
  if (n < 0 || last - first < n) return {last, std::errc::value_too_large};
  std::memcpy(first, buffer, static_cast<std::size_t>(n));
  return {first + n, std::errc()};
}

}  // namespace detail

#if defined(_LIBCPP_VERSION)
inline std::from_chars_result ParseDouble(const char* first, const char* last, double& value) {
  return detail::ParseDoubleByHand(first, last, value);
}
inline std::to_chars_result FormatShortest(char* first, char* last, double value) {
  return detail::FormatShortestByHand(first, last, value);
}
inline std::to_chars_result FormatShortest(char* first, char* last, float value) {
  return detail::FormatShortestByHand(first, last, value);
}
#else
inline std::from_chars_result ParseDouble(const char* first, const char* last, double& value) {
  return std::from_chars(first, last, value);
}
inline std::to_chars_result FormatShortest(char* first, char* last, double value) {
  return std::to_chars(first, last, value);
}
inline std::to_chars_result FormatShortest(char* first, char* last, float value) {
  return std::to_chars(first, last, value);
}
#endif

}  // namespace nt
