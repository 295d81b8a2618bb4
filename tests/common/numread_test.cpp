#include "common/numread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using num::ReadStatus;

// One token against both grammars.
struct TokenCase {
  const char* token;
  bool isInt;
  int intValue;
  bool isReal;
  double realValue;
};

void PrintTo(const TokenCase& c, std::ostream* os) { *os << '"' << c.token << '"'; }

class GrammarTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(GrammarTest, ParsesAsDecided) {
  const TokenCase& c = GetParam();
  std::int16_t i = 1234;
  EXPECT_EQ(num::ParseInt16(c.token, i), c.isInt) << '"' << c.token << "\" as integer";
  if (c.isInt) {
    EXPECT_EQ(i, c.intValue) << c.token;
  }
  double r = 1234.5;
  EXPECT_EQ(num::ParseReal(c.token, r), c.isReal) << '"' << c.token << "\" as real";
  if (c.isReal) {
    EXPECT_EQ(r, c.realValue) << c.token;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GrammarTest,
    ::testing::Values(
        TokenCase{"7", true, 7, true, 7.0}, TokenCase{"+7", true, 7, true, 7.0},
        TokenCase{"-7", true, -7, true, -7.0}, TokenCase{"007", true, 7, true, 7.0},
        TokenCase{"1.", false, 0, true, 1.0}, TokenCase{".5", false, 0, true, 0.5},
        TokenCase{"-.5", false, 0, true, -0.5}, TokenCase{"7.0", false, 0, true, 7.0},
        TokenCase{"1e5", false, 0, true, 1e5}, TokenCase{"1E+05", false, 0, true, 1e5},
        TokenCase{"2.5e-3", false, 0, true, 2.5e-3}, TokenCase{"0.0609", false, 0, true, 0.0609},
        TokenCase{"1e", false, 0, false, 0}, TokenCase{"1e+", false, 0, false, 0},
        TokenCase{"--1", false, 0, false, 0}, TokenCase{"+-1", false, 0, false, 0},
        TokenCase{"1,5", false, 0, false, 0}, TokenCase{".", false, 0, false, 0},
        TokenCase{"-", false, 0, false, 0}, TokenCase{"e5", false, 0, false, 0},
        TokenCase{"1.2.3", false, 0, false, 0}, TokenCase{"12abc", false, 0, false, 0},
        TokenCase{"nan", false, 0, false, 0}, TokenCase{"inf", false, 0, false, 0},
        TokenCase{"0x10", false, 0, false, 0}, TokenCase{"1d5", false, 0, false, 0},
        TokenCase{"", false, 0, false, 0},
        // 16-bit limits: no wrap-around
        TokenCase{"32767", true, 32767, true, 32767.0},
        TokenCase{"-32768", true, -32768, true, -32768.0},
        TokenCase{"32768", false, 0, true, 32768.0},
        TokenCase{"-32769", false, 0, true, -32769.0},
        TokenCase{"99999999999999999999", false, 0, true, 1e20},
        // overflow of the real is refused, underflow gives zero
        TokenCase{"1e400", false, 0, false, 0}, TokenCase{"-1e400", false, 0, false, 0},
        TokenCase{"1e-400", false, 0, true, 0.0}));

// A reader over lines given in the test.
struct Fixture {
  explicit Fixture(std::vector<std::string> lines) : source(std::move(lines)), reader(source) {}
  num::StringLineSource source;
  num::NumberReader reader;
};

TEST(NumberReader, ValuesSpreadOverLinesAndBlankLinesAreSkipped) {
  Fixture f({"  3\t-2.5", "", "   \t ", " 1e2 ignored", "next"});
  std::int16_t n = 0;
  double a = 0, b = 0;
  ASSERT_EQ(f.reader.ReadInt16(n), ReadStatus::Ok);
  ASSERT_EQ(f.reader.ReadReal(a), ReadStatus::Ok);
  ASSERT_EQ(f.reader.ReadReal(b), ReadStatus::Ok);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(a, -2.5);
  EXPECT_EQ(b, 100.0);
  // The rest of " 1e2 ignored" is dropped; the next value comes from the next line.
  ASSERT_EQ(f.reader.DiscardLine(), ReadStatus::Ok);
  EXPECT_FALSE(f.reader.HasPendingLine());
  std::string text;
  ASSERT_EQ(f.reader.ReadText(text, 33), ReadStatus::Ok);
  EXPECT_EQ(text, "next");
}

TEST(NumberReader, OneValuePerLineWithDiscard) {
  Fixture f({"0.5 0.7", "0.9"});
  double r1 = 0, r2 = 0;
  ASSERT_EQ(f.reader.ReadReal(r1), ReadStatus::Ok);
  ASSERT_EQ(f.reader.DiscardLine(), ReadStatus::Ok);
  ASSERT_EQ(f.reader.ReadReal(r2), ReadStatus::Ok);
  EXPECT_EQ(r1, 0.5);
  EXPECT_EQ(r2, 0.9);
  // The value ended its line, but the line stays pending until it is discarded.
  EXPECT_TRUE(f.reader.HasPendingLine());
  ASSERT_EQ(f.reader.DiscardLine(), ReadStatus::Ok);
  EXPECT_EQ(f.reader.DiscardLine(), ReadStatus::EndOfInput);
}

TEST(NumberReader, EndOfInputAndBadNumbers) {
  Fixture f({"12 abc", "  ", "1,5"});
  std::int16_t n = 0;
  double r = 0;
  ASSERT_EQ(f.reader.ReadInt16(n), ReadStatus::Ok);
  EXPECT_EQ(f.reader.ReadReal(r), ReadStatus::BadNumber);
  EXPECT_EQ(f.reader.ReadReal(r), ReadStatus::BadNumber);  // "1,5" on the third line
  EXPECT_EQ(f.reader.ReadReal(r), ReadStatus::EndOfInput);
  EXPECT_EQ(f.reader.ReadInt16(n), ReadStatus::EndOfInput);
  std::string text;
  EXPECT_EQ(f.reader.ReadText(text, 10), ReadStatus::EndOfInput);
  EXPECT_EQ(static_cast<int>(ReadStatus::EndOfInput), 100);
  EXPECT_EQ(static_cast<int>(ReadStatus::BadNumber), 106);
}

TEST(NumberReader, OnlyTheFirst32CharactersOfARunCount) {
  // 32 characters "1.000...0" then "5e3": the exponent falls outside and is ignored,
  // and the whole run is consumed.
  const std::string run = "1." + std::string(30, '0') + "5e3";
  Fixture f({run + " 2"});
  double a = 0, b = 0;
  ASSERT_EQ(f.reader.ReadReal(a), ReadStatus::Ok);
  ASSERT_EQ(f.reader.ReadReal(b), ReadStatus::Ok);
  EXPECT_EQ(a, 1.0);
  EXPECT_EQ(b, 2.0);
  // Cut in the middle of an exponent, the counted part is no number.
  Fixture g({"1." + std::string(29, '0') + "e" + "5"});
  EXPECT_EQ(g.reader.ReadReal(a), ReadStatus::BadNumber);
}

TEST(NumberReader, TextIsTheRestOfTheLineCutToItsLength) {
  Fixture f({"  Carbon foil with a very long name", "x"});
  std::string text;
  ASSERT_EQ(f.reader.ReadText(text, 8), ReadStatus::Ok);
  EXPECT_EQ(text, "  Carbon");
  ASSERT_EQ(f.reader.DiscardLine(), ReadStatus::Ok);
  ASSERT_EQ(f.reader.ReadText(text, 8), ReadStatus::Ok);
  EXPECT_EQ(text, "x");
}

TEST(StreamLineSource, DropsCarriageReturnsAndKeepsAnUnendedLastLine) {
  std::istringstream in("1\r\n2\n3");
  num::StreamLineSource source(in);
  std::string line;
  std::vector<std::string> lines;
  while (source.NextLine(line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"1", "2", "3"}));
}

}  // namespace
