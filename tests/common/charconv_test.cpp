// The by-hand conversions the WebAssembly build uses, against the standard library's.
#include "common/charconv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

TEST(Charconv, ParseByHandReadsWhatFromCharsReads) {
  const char* cases[] = {"0", "1", "-1", "2.5", ".5", "1.", "1e5", "1E+05", "1e-300", "12.5e3x", "1e", "1e+",
                         "--1", "+1", " 1", "", "-", ".", "e5", "1,5", "0x10", "inf", "-Infinity", "nan",
                         "1e999", "1e-400", "-1e-400", "0e-400", "0.1", "123456789012345678901234567890", "4.9406564584124654e-324",
                         "2.2250738585072014e-308", "1.7976931348623157e308", "7.5MeV"};
  for (const char* text : cases) {
    const std::string s(text);
    double want = -7, got = -7;
    const auto w = std::from_chars(s.data(), s.data() + s.size(), want);
    const auto g = nt::detail::ParseDoubleByHand(s.data(), s.data() + s.size(), got);
    EXPECT_EQ(g.ec, w.ec) << '"' << s << '"';
    EXPECT_EQ(g.ptr - s.data(), w.ptr - s.data()) << '"' << s << '"';
    if (w.ec == std::errc()) {
      if (std::isnan(want)) EXPECT_TRUE(std::isnan(got)) << s;
      else EXPECT_EQ(got, want) << '"' << s << '"';
    } else {
      EXPECT_EQ(got, -7) << '"' << s << "\": left alone on failure";
    }
  }
}

TEST(Charconv, FormatByHandReadsBackAsTheValue) {
  const double cases[] = {0.0, 1.0, -2.5, 0.1, 1.0 / 3, 6.02214076e23, 1e-310, 120.0, 1e21,
                          std::numeric_limits<double>::max(), std::numeric_limits<double>::min()};
  for (double v : cases) {
    char buffer[64];
    const auto r = nt::detail::FormatShortestByHand(buffer, buffer + sizeof buffer, v);
    ASSERT_EQ(r.ec, std::errc());
    const std::string text(buffer, r.ptr);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
    char shortest[64];
    const auto s = std::to_chars(shortest, shortest + sizeof shortest, v);
    // As short in digits as the shortest form (the exponent may be written differently).
    auto digits = [](const std::string& t) {
      std::size_t n = 0;
      for (char c : t.substr(0, t.find_first_of("eE"))) n += c >= '0' && c <= '9';
      return n;
    };
    EXPECT_LE(digits(text), std::max<std::size_t>(digits(std::string(shortest, s.ptr)), 1)) << text;
  }
  for (float v : {0.0f, 1.31f, 100.0f, 0.1f, 2.7f, 1.0f / 3, 3.4e38f, 1e-40f}) {
    char buffer[64];
    const auto r = nt::detail::FormatShortestByHand(buffer, buffer + sizeof buffer, v);
    ASSERT_EQ(r.ec, std::errc());
    const std::string text(buffer, r.ptr);
    EXPECT_EQ(std::strtof(text.c_str(), nullptr), v) << text;
    char shortest[64];
    const auto s = std::to_chars(shortest, shortest + sizeof shortest, v);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), std::strtod(std::string(shortest, s.ptr).c_str(), nullptr))
        << text << " against " << std::string(shortest, s.ptr);
  }
  char small[3];
  EXPECT_EQ(nt::detail::FormatShortestByHand(small, small + sizeof small, 1.0 / 3).ec, std::errc::value_too_large);
}

}  // namespace
