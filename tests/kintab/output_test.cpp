#include "kintab/output.h"

#include <gtest/gtest.h>

#include <string>

#include "fakes.h"

namespace {

using kintab::OutputDevice;
using kintab_test::FakeKeys;
using kintab_test::FakeSink;

kintab::ReactionInput ShowcaseInput() {
  kintab::ReactionInput in;
  in.N = 1;
  in.E1 = 100;
  in.M1 = 12;
  in.M2 = 197;
  in.PrQ = 0;
  in.Z = 85;
  in.A = 209;
  in.step = 10;
  in.R[1] = 0.0609;
  return in;
}

const char* const kFrame[] = {
    "",
    "--------------------------------------------------------",
    ":                                                      :",
    ": TET3  :   E3      :   TET4  :     E4     :    TET31  :",
    ":       :           :         :            :           :",
    "--------------------------------------------------------",
};

TEST(HeaderLines, ShowcaseReaction) {
  // 12C on 197Au at 100 MeV, elastic (R = 12/197 to three digits). By hand:
  // E11 = 100 * 197 / 209 = 94.258, M3 = 209 * 0.0609 / 1.0609 = 11.997,
  // E31 = 94.258 / 1.0609 = 88.848, E41 = 5.411, VCM = sqrt(2400) / 209 = 0.234404,
  // V31 = sqrt(2 * 88.848 / 11.997) = 3.84866, K3 = 0.06091, K4 = 1.00011.
  const kintab::ReactionInput in = ShowcaseInput();
  const auto lines = kintab::HeaderLines(in, kintab::ComputeRatioKinematics(in, 0.0609));
  EXPECT_EQ(lines[0], " E1= 100.0   M1=  12    M2= 197   Q= 0.000   Z=  85   A= 209");
  EXPECT_EQ(lines[1], " E11=  94.26  M3=   12.0  M4=  197.0  E31=  88.85  E41=   5.41");
  EXPECT_EQ(lines[2], " TKES=   0.00  TKER=  94.26  K3=0.06091  K4=1.00011");
  EXPECT_EQ(lines[3], "                       R= 0.06");
  for (int i = 0; i < 6; ++i) EXPECT_EQ(lines[4 + i], kFrame[i]) << "line " << 5 + i;
  // Widths when every value fits.
  EXPECT_EQ(lines[0].size(), 60u);
  EXPECT_EQ(lines[1].size(), 62u);
  EXPECT_EQ(lines[2].size(), 51u);
  EXPECT_EQ(lines[3].size(), 30u);
  for (std::size_t col : {0u, 8u, 20u, 30u, 43u, 55u}) EXPECT_EQ(lines[7][col], ':');
}

TEST(HeaderLines, ValuesTooWideForTheirFieldsPushTheLineRight) {
  kintab::ReactionInput in = ShowcaseInput();
  in.M1 = 19.5;  // written rounded to even: 20
  kintab::RatioKinematics k;
  k.Q = -12.345;  // seven characters in a six-character field
  k.E11 = 1234567.891;
  k.M3 = 12;
  k.M4 = 197;
  k.E31 = 88.85;
  k.E41 = -5.414;
  k.TKES = 0;
  k.TKER = 94.255;  // the double lies below the half: 94.25
  k.K3 = 0.060914;
  k.K4 = 1.00011;
  k.R = 123.456;
  const auto lines = kintab::HeaderLines(in, k);
  EXPECT_EQ(lines[0], " E1= 100.0   M1=  20    M2= 197   Q=-12.345   Z=  85   A= 209");
  EXPECT_EQ(lines[1], " E11=1234567.89  M3=   12.0  M4=  197.0  E31=  88.85  E41=  -5.41");
  EXPECT_EQ(lines[2], " TKES=   0.00  TKER=  94.25  K3=0.06091  K4=1.00011");
  EXPECT_EQ(lines[3], "                       R=123.46");
}

TEST(RowText, FieldsAndSeparators) {
  // Two blanks and 10.0; seven blanks and 9.50; the separator; one blank and 45.2;
  // seven blanks and 7.25; the separator; one blank and 12.3.
  EXPECT_EQ(kintab::RowText({10, 9.5, 45.2, 7.25, 12.3}),
            "  10.0       9.50   :    45.2       7.25   :    12.3");
  EXPECT_EQ(kintab::RowText({10, 9.5, 45.2, 7.25, 12.3}).size(), 52u);
  // Too wide: E3 takes 11 characters and more, E4 runs into the separator's place.
  EXPECT_EQ(kintab::RowText({180, -1234567.891, 0.04, 12345678.9, 179.96}),
            " 180.0-1234567.89   :     0.012345678.90   :   180.0");
}

TEST(Writers, TerminalGetsLineEndsAndPauses) {
  const kintab::ReactionInput in = ShowcaseInput();
  const auto k = kintab::ComputeRatioKinematics(in, 0.0609);
  FakeSink terminal;
  FakeKeys keys("abc");
  kintab::Output out{OutputDevice::Terminal, &terminal, nullptr, &keys};
  ASSERT_TRUE(kintab::WriteHeader(out, in, k));
  EXPECT_EQ(keys.reads, 1);
  ASSERT_TRUE(kintab::WriteRow(out, {10, 9.5, 45.2, 7.25, 12.3}));
  EXPECT_EQ(keys.reads, 2);
  ASSERT_TRUE(kintab::WriteEndOfFirstSweep(out));
  ASSERT_TRUE(kintab::WriteEndOfSecondSweep(out));
  EXPECT_EQ(keys.reads, 2);
  std::string expected = "\n";
  for (const std::string& line : kintab::HeaderLines(in, k)) expected += line + "\n";
  expected += "  10.0       9.50   :    45.2       7.25   :    12.3\n\n\f\n";
  EXPECT_EQ(terminal.text, expected);
}

TEST(Writers, PrinterGetsCarriageReturnLineFeedAndNoPause) {
  const kintab::ReactionInput in = ShowcaseInput();
  const auto k = kintab::ComputeRatioKinematics(in, 0.0609);
  FakeSink terminal;
  FakeSink printer("\r\n");
  FakeKeys keys("abc");
  kintab::Output out{OutputDevice::Printer, &terminal, &printer, &keys};
  ASSERT_TRUE(kintab::WriteHeader(out, in, k));
  ASSERT_TRUE(kintab::WriteRow(out, {10, 9.5, 45.2, 7.25, 12.3}));
  ASSERT_TRUE(kintab::WriteEndOfFirstSweep(out));
  ASSERT_TRUE(kintab::WriteEndOfSecondSweep(out));
  EXPECT_EQ(keys.reads, 0);
  EXPECT_EQ(terminal.text, "\n");  // the empty line before each header
  std::string expected;
  for (const std::string& line : kintab::HeaderLines(in, k)) expected += line + "\r\n";
  expected += "  10.0       9.50   :    45.2       7.25   :    12.3\r\n\r\n\f\r\n";
  EXPECT_EQ(printer.text, expected);
}

TEST(Writers, PauseAtEndOfInputDoesNotWait) {
  FakeSink terminal;
  FakeKeys keys;  // none
  kintab::Output out{OutputDevice::Terminal, &terminal, nullptr, &keys};
  EXPECT_TRUE(kintab::WriteRow(out, {0, 1, 2, 3, 4}));
  EXPECT_EQ(keys.reads, 1);
}

TEST(Writers, FailedWriteIsReported) {
  const kintab::ReactionInput in = ShowcaseInput();
  const auto k = kintab::ComputeRatioKinematics(in, 0.0609);
  FakeSink terminal;
  FakeSink printer("\r\n");
  printer.failFromWrite = 3;
  FakeKeys keys;
  kintab::Output out{OutputDevice::Printer, &terminal, &printer, &keys};
  EXPECT_FALSE(kintab::WriteHeader(out, in, k));
  EXPECT_FALSE(kintab::WriteRow(out, {0, 1, 2, 3, 4}));
}

}  // namespace
