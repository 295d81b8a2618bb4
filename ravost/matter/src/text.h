// Small text helpers of the matter layer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ravost::matter::detail {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
inline bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
inline bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string Lower(std::string_view s);
// The text in double quotes, as messages name it.
std::string Quoted(std::string_view s);
// Names are compared in this form: lower case, '-' and ' ' read as '_'.
std::string Normalised(std::string_view s);
std::string_view Trim(std::string_view s);

// The 1-based character position of byte `offset` in UTF-8 `text`.
std::size_t CharPosition(std::string_view text, std::size_t offset);

// Edit distance with transpositions (optimal string alignment); any distance above
// `most` comes out as most + 1.
std::size_t EditDistance(std::string_view a, std::string_view b, std::size_t most = 1000);

// A number as people read it: up to `digits` significant digits.
std::string Show(double v, int digits = 6);

// The length of the decimal number at the start of `s` ("1.5e-3", "-2", ".5"); 0 if none.
// The exponent needs a digit, so "5eV" is 5 and "eV".
std::size_t NumberLength(std::string_view s);
// The number of that text; false when it does not convert or is not finite.
bool ToNumber(std::string_view s, double& value);

}  // namespace ravost::matter::detail
