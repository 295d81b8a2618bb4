#include "common/numfmt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr long double kInf = std::numeric_limits<long double>::infinity();
constexpr long double kNan = std::numeric_limits<long double>::quiet_NaN();

struct FixedCase {
  long double value;
  int width;
  int decimals;
  const char* expected;
};

void PrintTo(const FixedCase& c, std::ostream* os) {
  *os << "F(" << c.width << "," << c.decimals << ")=\"" << c.expected << '"';
}

class FormatFixedTest : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FormatFixedTest, WritesExpectedText) {
  const FixedCase& c = GetParam();
  EXPECT_EQ(num::FormatFixed(c.value, c.width, c.decimals), c.expected)
      << "value " << static_cast<double>(c.value) << " F(" << c.width << "," << c.decimals
      << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatFixedTest,
    ::testing::Values(
        // plain values, alignment, a text longer than its field written whole
        FixedCase{12345.678L, 10, 2, "  12345.68"}, FixedCase{12345.678L, 3, 2, "12345.68"},
        FixedCase{-12.5L, 6, 3, "-12.500"}, FixedCase{0.25L, 6, 2, "  0.25"},
        FixedCase{42.0L, 5, 0, "   42"},
        // halves go away from zero on the decimal digits
        FixedCase{2.25L, 0, 1, "2.3"}, FixedCase{-2.25L, 0, 1, "-2.3"},
        FixedCase{0.5L, 0, 0, "1"}, FixedCase{2.5L, 0, 0, "3"}, FixedCase{-0.5L, 0, 0, "-1"},
        FixedCase{0.05, 0, 1, "0.1"},  // the double 0.05 is 0.05000000000000000277
        // a negative value whose digits come out as zero keeps its sign; zero never has one
        FixedCase{-0.001L, 6, 2, " -0.00"}, FixedCase{-0.4L, 0, 0, "-0"},
        FixedCase{0.0L, 5, 2, " 0.00"}, FixedCase{-0.0L, 5, 2, " 0.00"},
        FixedCase{0.0L, 0, 0, "0"},
        // carries, also past the first digit and across the point
        FixedCase{9.995L, 0, 2, "10.00"}, FixedCase{0.96L, 0, 1, "1.0"},
        FixedCase{999.96L, 6, 1, "1000.0"}, FixedCase{0.006L, 0, 2, "0.01"},
        FixedCase{0.004L, 0, 2, "0.00"}, FixedCase{0.0049999L, 0, 2, "0.00"},
        // the double nearest 9.995 lies below it: 18 digits give 9.99499999999999922
        FixedCase{9.995, 0, 2, "9.99"},
        // 18 significant digits first, then half up: 0.4449999999999999999 becomes
        // 0.445000000000000000 and then 0.45
        FixedCase{0.4449999999999999999L, 0, 2, "0.45"},
        FixedCase{0.1234567890123456789L, 0, 19, "0.1234567890123456790"},
        // single precision values widened to long double, digit for digit
        FixedCase{0.1f, 0, 10, "0.1000000015"}, FixedCase{0.1f, 0, 12, "0.100000001490"},
        FixedCase{1.1f, 0, 7, "1.1000000"}, FixedCase{1.1f, 0, 8, "1.10000002"},
        FixedCase{0.3f, 0, 8, "0.30000001"},
        // huge and tiny values
        FixedCase{1e20L, 0, 0, "100000000000000000000"},
        FixedCase{1.23456789012345678901e25L, 0, 0, "12345678901234567900000000"},
        FixedCase{1e-4000L, 0, 3, "0.000"}, FixedCase{-1e-4000L, 7, 3, " -0.000"},
        // non-finite values
        FixedCase{kNan, 5, 2, "  NAN"}, FixedCase{kInf, 5, 2, "  INF"},
        FixedCase{-kInf, 0, 2, "-INF"}));

TEST(FormatFixed, HugeValueIsWrittenInFull) {
  const std::string text = num::FormatFixed(1e4000L, 5, 1);
  ASSERT_EQ(text.size(), 4003u);  // "1", 4000 zeros, ".0"
  EXPECT_EQ(text.substr(0, 19), "1000000000000000000");
  EXPECT_EQ(text.substr(text.size() - 2), ".0");
  EXPECT_EQ(text.find_first_not_of("0", 1), 4001u);
}

struct SciCase {
  long double value;
  int width;
  const char* expected;
};

void PrintTo(const SciCase& c, std::ostream* os) {
  *os << "E(" << c.width << ")=\"" << c.expected << '"';
}

// With 18 significant digits nothing is rounded after the first step: the text holds
// the C library's exact conversion of the value ("%.17Le"), also where the value lies
// exactly half-way at the 19th digit. Floats and doubles of every magnitude, random
// and made to fall on such halves (1 + m / 2^k), and a few long doubles.
TEST(FormatSci, EighteenDigitsAreTheExactValueRoundedOnce) {
  auto expected = [](long double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17Le", v);
    const std::string c(buf);
    const std::size_t e = c.find('e');
    const int exponent = std::atoi(c.c_str() + e + 1);
    char exp[16];
    std::snprintf(exp, sizeof exp, "E%c%04d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    return std::string(c[0] == '-' ? "" : " ") + c.substr(0, e) + exp;
  };
  std::vector<long double> values;
  std::mt19937_64 random(20261222);
  for (int i = 0; i < 20000; ++i) {
    const auto bits = random();
    float f;
    const auto low = static_cast<std::uint32_t>(bits);
    std::memcpy(&f, &low, sizeof f);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (std::isfinite(f) && f != 0) values.push_back(f);
    if (std::isfinite(d) && d != 0) values.push_back(d);
  }
  int halves = 0;
  for (int k = 1; k <= 52; ++k) {
    for (long long m = 1; m < 64; m += 2) {
      const double x = 1 + static_cast<double>(m) / static_cast<double>(1LL << k);
      for (const double scale : {1.0, 0x1p-20, 0x1p40, 0x1p-130}) values.push_back(x * scale);
      // A half: the 19th significant digit is the last one, a 5.
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.30e", x);
      const std::string digits(buf, std::strchr(buf, 'e'));
      halves += digits[19] == '5' && digits.find_first_not_of('0', 20) == std::string::npos;
    }
  }
  values.push_back(1.0L / 3);
  values.push_back(0x1.fffffffffffffffep16383L);
  values.push_back(-0x1p-16440L);
  EXPECT_GT(halves, 20);
  for (const long double v : values) ASSERT_EQ(num::FormatSci(v, 26), expected(v)) << static_cast<double>(v);
}

class FormatSciTest : public ::testing::TestWithParam<SciCase> {};

TEST_P(FormatSciTest, WritesExpectedText) {
  const SciCase& c = GetParam();
  EXPECT_EQ(num::FormatSci(c.value, c.width), c.expected)
      << "value " << static_cast<double>(c.value) << " width " << c.width;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatSciTest,
    ::testing::Values(
        SciCase{12345.678L, 12, " 1.235E+0004"}, SciCase{-12345.678L, 12, "-1.235E+0004"},
        SciCase{12345.678L, 14, " 1.23457E+0004"}, SciCase{12345.678L, 16, " 1.2345678E+0004"},
        SciCase{0.0L, 12, " 0.000E+0000"}, SciCase{-0.0L, 12, " 0.000E+0000"},
        // carry past the first digit raises the exponent
        SciCase{9.9995L, 12, " 1.000E+0001"}, SciCase{9.99996e-5L, 12, " 1.000E-0004"},
        SciCase{-9.9999L, 11, "-1.00E+0001"},
        // the double nearest 9.9995 is 9.99949999999999939 to 18 digits: no carry
        SciCase{9.9995, 12, " 9.999E+0000"},
        // at least two significant digits; a narrow field gets the whole text
        SciCase{1.25L, 10, " 1.3E+0000"}, SciCase{1.45, 10, " 1.4E+0000"},
        SciCase{1.35, 10, " 1.4E+0000"}, SciCase{1.0L, 5, " 1.0E+0000"},
        SciCase{1.5e-300L, 10, " 1.5E-0300"},
        // more digits than the 18 held are zeros
        SciCase{1.0L / 3, 20, " 3.33333333333E-0001"},
        SciCase{1.0L / 3, 30, " 3.333333333333333330000E-0001"},
        // single precision widened
        SciCase{0.1f, 18, " 1.000000015E-0001"},
        // the exponent range of long double still fits four digits
        SciCase{1e4000L, 12, " 1.000E+4000"}, SciCase{-2.5e-4000L, 12, "-2.500E-4000"},
        SciCase{kNan, 12, "         NAN"}, SciCase{-kInf, 12, "        -INF"},
        SciCase{kInf, 2, "INF"}));

// Both forms take a shorter way for values a double holds; it must give the general
// path's text for every value. Checked over floats of every magnitude (a stride through
// all of them), random doubles, the values nearest to halves at the last digit shown
// and to powers of ten, where the shorter way has to leave the decision to the
// general path, and every field the programs use and more.
TEST(NumberFormats, ShortWayGivesTheGeneralText) {
  std::vector<double> values;
  for (std::uint32_t bits = 1; bits < 0x7F800000u; bits += 65537) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    values.push_back(f);
  }
  std::mt19937_64 random(20261222);
  for (int i = 0; i < 20000; ++i) {
    // Uniform in the exponent from 1e-25 to 1e25, every mantissa bit random.
    const double x = std::pow(10.0, std::uniform_real_distribution<double>(-25, 25)(random));
    values.push_back(x);
    values.push_back(static_cast<float>(x));
  }
  // Halves at the last digit of 2 to 15 significant digits and of 0 to 12 decimals,
  // with their neighbours; and the neighbours of powers of ten.
  std::vector<double> boundaries;
  for (int i = 0; i < 1500; ++i) {
    const int digits = 1 + i % 15;
    const double m = std::floor(std::uniform_real_distribution<double>(0, std::pow(10.0, digits))(random)) + 0.5;
    const double x = m * std::pow(10.0, std::uniform_int_distribution<int>(-14, 8)(random));
    double up = x, down = x;
    for (int k = 0; k < 3; ++k) {
      boundaries.push_back(up);
      boundaries.push_back(down);
      up = std::nextafter(up, 1e300);
      down = std::nextafter(down, 0.0);
    }
    boundaries.push_back(static_cast<float>(x));
  }
  for (int e = -30; e <= 30; ++e) {
    const double p = std::pow(10.0, e);
    double up = p, down = p;
    for (int k = 0; k < 8; ++k) {
      boundaries.push_back(up);
      boundaries.push_back(down);
      boundaries.push_back(static_cast<float>(up));
      up = std::nextafter(up, 1e300);
      down = std::nextafter(down, 0.0);
    }
  }
  boundaries.push_back(2.25);
  boundaries.push_back(9.995);
  boundaries.push_back(0.4445);
  auto same = [](double v, int width, int decimals) {
    ASSERT_EQ(num::FormatSci(v, width), num::detail::FormatSciGeneral(v, width)) << std::hexfloat << v << " width " << width;
    ASSERT_EQ(num::FormatFixed(v, 7, decimals), num::detail::FormatFixedGeneral(v, 7, decimals))
        << std::hexfloat << v << " decimals " << decimals;
  };
  // The table's fields (width 12, 2 decimals) for every value, and one other field each.
  for (std::size_t i = 0; i < values.size(); ++i) {
    for (const double v : {values[i], -values[i]}) {
      same(v, 12, 2);
      same(v, 9 + static_cast<int>(i % 15), static_cast<int>(i % 13));
    }
  }
  for (const double x : boundaries) {
    for (const double v : {x, -x}) {
      for (int width = 9; width <= 23; ++width) same(v, width, width - 9 < 13 ? width - 9 : 12);
    }
  }
}

struct IntCase {
  long long value;
  int width;
  const char* expected;
};

TEST(FormatInt, RightAlignsAndWritesLongNumbersWhole) {
  const IntCase cases[] = {{-5, 4, "  -5"}, {12345, 3, "12345"}, {0, 0, "0"},
                           {7, 1, "7"},     {-32768, 7, " -32768"}};
  for (const IntCase& c : cases) {
    EXPECT_EQ(num::FormatInt(c.value, c.width), c.expected) << c.value;
  }
}

TEST(FormatRoundEven, HalvesGoToTheEvenNeighbour) {
  const SciCase cases[] = {
      {19.5L, 4, "  20"},   {20.5L, 4, "  20"}, {21.5L, 4, "  22"},   {-0.5L, 4, "   0"},
      {-1.5L, 4, "  -2"},   {-2.5L, 4, "  -2"}, {0.49999L, 1, "0"},   {19.6L, 4, "  20"},
      {197.0L, 4, " 197"},  {12345.4L, 4, "12345"},
      {1e20L, 0, "100000000000000000000"},      {kNan, 4, " NAN"},    {-kInf, 5, " -INF"}};
  for (const SciCase& c : cases) {
    EXPECT_EQ(num::FormatRoundEven(c.value, c.width), c.expected)
        << static_cast<double>(c.value);
  }
}

TEST(CutTo, KeepsTheFirstCharacters) {
  EXPECT_EQ(num::CutTo("abcdef", 3), "abc");
  EXPECT_EQ(num::CutTo("ab", 3), "ab");
  EXPECT_EQ(num::CutTo("abc", 0), "");
}

}  // namespace
