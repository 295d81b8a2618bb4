// Writing numbers the way every screen, file and printer line of both programs does.
#pragma once

#include <cstdint>
#include <string>

namespace num {

// Fixed form: `value` rounded to `decimals` decimals (decimals >= 0), a "-" directly
// before the digits when negative (also when the digits come out as zero), a single "0"
// before the point when below 1, no point when decimals == 0; right-aligned with blanks
// to `width`; a longer text is returned whole. NaN gives "NAN", infinities "INF"/"-INF"
// (right-aligned as well). Zero, also negative zero, is not negative.
std::string FormatFixed(long double value, int width, int decimals);

// Scientific form: max(2, width - 8) significant digits as
// sign-or-blank, digit, ".", digits, "E", exponent sign, four exponent digits;
// padded on the left with blanks to `width`. FormatSci(12345.678, 12) == " 1.235E+0004".
std::string FormatSci(long double value, int width);

// An integer right-aligned with blanks to `width`; a longer number is returned whole.
std::string FormatInt(long long value, int width);

// Rounds to the nearest whole number with halves to the even neighbour (19.5 and 20.5
// both give 20) and writes it as FormatInt does. Non-finite values as in FormatFixed.
std::string FormatRoundEven(long double value, int width);

// Cuts `text` to at most `width` characters, keeping its first characters.
std::string CutTo(std::string text, std::size_t width);

namespace detail {
// FormatFixed and FormatSci by their general path alone: every value through the
// 18-digit decimal conversion and the rounding on its digits. The two functions above
// take a shorter way for most values that gives the same text; tests compare the two.
std::string FormatFixedGeneral(long double value, int width, int decimals);
std::string FormatSciGeneral(long double value, int width);
}  // namespace detail

}  // namespace num
