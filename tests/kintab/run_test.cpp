// Whole sessions in memory: dialogue, device choice, refusals and failures.
#include "kintab/run.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/numread.h"
#include "fakes.h"

namespace {

using kintab_test::FakeKeys;
using kintab_test::FakeSink;

const std::string kFirstPrompt = " WRITE N, E1, M1, M2, PrQ(0,1,-1), Z, A, step  : ";
const std::string kRatioPrompt = " WRITE R(I) I=1,N : \n";
const std::string kDevicePrompt = "\n WRITE Terminal or Printer (T/P) ";

struct Harness {
  Harness(std::vector<std::string> lines, std::string keys)
      : source(std::move(lines)), keys(std::move(keys)) {
    session.lines = &source;
    session.keys = &this->keys;
    session.terminal = &terminal;
    session.errors = &errors;
    session.openPrinter = [this](const std::string& path, std::string& reason)
        -> std::unique_ptr<kintab::LineSink> {
      openedPath = path;
      if (printerFails) {
        reason = "Permission denied";
        return nullptr;
      }
      auto sink = std::make_unique<FakeSink>("\r\n");
      sink->failFromWrite = printerFailFrom;
      sink->failClose = printerFailsOnClose;
      printer = sink.get();
      return sink;
    };
  }
  int Run() { return kintab::RunKintab(session); }

  num::StringLineSource source;
  FakeKeys keys;
  FakeSink terminal;
  std::ostringstream errors;
  kintab::Session session;
  FakeSink* printer = nullptr;  // owned by the session while it runs
  std::string openedPath;
  bool printerFails = false;
  int printerFailFrom = -1;
  bool printerFailsOnClose = false;
};

TEST(Session, NumbersSpreadOverLinesAndExtraValuesIgnored) {
  // The eight numbers over three lines, a ninth ignored; two values on the R line:
  // only the first is taken, the next ratio comes from the next line.
  Harness h({"2 100", "12 197 0", "85 209 10 99", "0.0609 5", "1", "ignored"}, "P");
  ASSERT_EQ(h.Run(), 0) << h.errors.str();
  EXPECT_EQ(h.terminal.text, kFirstPrompt + kRatioPrompt + kDevicePrompt + "P\n\n\n");
  EXPECT_EQ(h.openedPath, "kintab.prn");
  EXPECT_EQ(h.errors.str(), "kintab: printer output written to kintab.prn\n");
  EXPECT_EQ(h.keys.reads, 1);  // the printer never waits
}

TEST(Session, PrinterBlocksInOrderAndWritesAreChecked) {
  Harness h({"2 100 12 197 0 85 209 90", "0.0609", "1"}, "P");
  std::string captured;
  h.session.openPrinter = [&](const std::string&, std::string&) -> std::unique_ptr<kintab::LineSink> {
    struct Capture : FakeSink {
      explicit Capture(std::string& out) : FakeSink("\r\n"), out_(out) {}
      ~Capture() override { out_ = text; }
      std::string& out_;
    };
    return std::make_unique<Capture>(captured);
  };
  ASSERT_EQ(h.Run(), 0) << h.errors.str();
  // Two headers, each with R; sweeps of 0, 90, 180 degrees for R = 0.0609.
  const auto first = captured.find("R= 0.06");
  const auto second = captured.find("R= 1.00");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  std::size_t lineFeeds = 0, lineEnds = 0;
  for (std::size_t p = captured.find('\n'); p != std::string::npos; p = captured.find('\n', p + 1)) {
    ++lineFeeds;
    if (p > 0 && captured[p - 1] == '\r') ++lineEnds;
  }
  EXPECT_GT(lineFeeds, 20u);
  EXPECT_EQ(lineEnds, lineFeeds);  // every line ends with CR LF
  EXPECT_EQ(captured.find('\f'), std::string::npos);  // K3 < 1 for both: no form feed
}

TEST(Session, TerminalPausesAfterHeaderAndEachRow) {
  // step 90 and K3 < 1: rows at 0, 90 and 180 (those that exist) each pause once.
  Harness h({"1 100 12 197 0 85 209 90", "0.0609"}, "T" + std::string(10, 'k'));
  ASSERT_EQ(h.Run(), 0) << h.errors.str();
  const std::string& out = h.terminal.text;
  std::size_t rows = 0;  // table rows: a separator, and no colon at the start
  std::size_t start = 0;
  for (std::size_t end = out.find('\n'); end != std::string::npos; end = out.find('\n', start)) {
    const std::string line = out.substr(start, end - start);
    if (!line.empty() && line[0] != ':' && line.find("   :   ") != std::string::npos) ++rows;
    start = end + 1;
  }
  ASSERT_GE(rows, 2u);
  EXPECT_EQ(h.keys.reads, static_cast<int>(1 + 1 + rows));  // T, the header, each row
}

TEST(Session, RefusedKeysRingTheBell) {
  // t, p, Enter, and a key of two codes (0 and a scan code) each ring once per code.
  Harness h({"0 100 12 197 0 85 209 10"}, std::string("tp\r") + '\0' + "\x48" + "T");
  ASSERT_EQ(h.Run(), 0);
  EXPECT_EQ(h.terminal.text,
            kFirstPrompt + kRatioPrompt + kDevicePrompt + "\a\a\a\a\aT\n");
}

TEST(Session, NoRatiosWritesNoBlock) {
  Harness h({"-1 100 12 197 0 85 209 10"}, "P");
  ASSERT_EQ(h.Run(), 0);
  EXPECT_EQ(h.terminal.text, kFirstPrompt + kRatioPrompt + kDevicePrompt + "P\n");
  ASSERT_NE(h.printer, nullptr);  // the printer was chosen, so it was opened
}

TEST(Session, QggPromptOnlyForTypedQ) {
  Harness typed({"1 30 4 12 -1 8 16 45", "-2.5 junk", "0.333333"}, "P");
  ASSERT_EQ(typed.Run(), 0) << typed.errors.str();
  EXPECT_EQ(typed.terminal.text,
            kFirstPrompt + " WRITE  Qgg : " + kRatioPrompt + kDevicePrompt + "P\n\n");
  Harness systematics({"1 30 4 232 1 92 236 45", "1"}, "P");
  ASSERT_EQ(systematics.Run(), 0) << systematics.errors.str();
  EXPECT_EQ(systematics.terminal.text.find("Qgg"), std::string::npos);
}

struct Failure {
  const char* name;
  std::vector<std::string> lines;
  std::string keys;
  int status;
  const char* message;  // expected in the error report
};

void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

class SessionFailure : public ::testing::TestWithParam<Failure> {};

TEST_P(SessionFailure, EndsWithItsCodeBeforeAnyResult) {
  const Failure& f = GetParam();
  Harness h(f.lines, f.keys);
  EXPECT_EQ(h.Run(), f.status);
  EXPECT_NE(h.errors.str().find(f.message), std::string::npos) << h.errors.str();
  EXPECT_EQ(h.errors.str().rfind("kintab: error ", 0), 0u) << h.errors.str();
  EXPECT_EQ(h.terminal.text.find("E1="), std::string::npos);
  EXPECT_EQ(h.printer, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionFailure,
    ::testing::Values(
        Failure{"TextForN", {"x 100 12 197 0 85 209 10"}, "P", 106, "\"x\" is not a whole number"},
        Failure{"RealForPrQ", {"1 100 12 197 0.5 85 209 10"}, "P", 106, "(reading PrQ)"},
        Failure{"CommaInE1", {"1 1,5 12 197 0 85 209 10"}, "P", 106, "\"1,5\" is not a number (reading E1)"},
        Failure{"OverflowingN", {"32768 100 12 197 0 85 209 10"}, "P", 106, "(reading N)"},
        Failure{"TextForRatio", {"1 100 12 197 0 85 209 10", "abc"}, "P", 106, "(reading R(1))"},
        Failure{"EndInFirstNumbers", {"1 100 12"}, "P", 100, "(reading M2)"},
        Failure{"EndBeforeQgg", {"1 100 12 197 -1 85 209 10"}, "P", 100, "(reading Qgg)"},
        Failure{"EndBeforeRatio", {"2 100 12 197 0 85 209 10", "0.5"}, "P", 100, "(reading R(2))"},
        Failure{"EndAtDeviceKey", {"1 100 12 197 0 85 209 10", "0.5"}, "tx", 100, "T or P"},
        Failure{"NAboveTen", {"11 100 12 197 0 85 209 10"}, "P", 3, "N = 11"},
        Failure{"PrQThree", {"1 100 12 197 3 85 209 10"}, "P", 3, "PrQ = 3"},
        Failure{"StepZero", {"1 100 12 197 0 85 209 0"}, "P", 3, "step = 0"},
        Failure{"StepNegative", {"1 100 12 197 0 85 209 -1"}, "P", 3, "step = -1"},
        Failure{"MassZero", {"1 100 0 197 0 85 209 10"}, "P", 3, "M1 = 0"},
        Failure{"TargetNegative", {"1 100 12 -197 0 85 209 10"}, "P", 3, "M2 = -197"},
        Failure{"EnergyNegative", {"1 -100 12 197 0 85 209 10"}, "P", 3, "E1 = -100"},
        Failure{"NoEnergyLeft", {"1 0 12 197 0 85 209 10"}, "P", 3, "E1 = 0"},
        Failure{"QggTooNegative", {"1 100 12 197 -1 85 209 10", "-100"}, "P", 3, "Qgg = -100"},
        Failure{"ANotPositive", {"1 100 12 197 1 85 -209 10"}, "P", 3, "A = -209"},
        Failure{"RatioZero", {"2 100 12 197 0 85 209 10", "1", "0"}, "P", 3, "R(2) = 0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Session, PrinterThatCannotBeOpened) {
  Harness h({"1 100 12 197 0 85 209 10", "0.0609"}, "P");
  h.session.printerPath = "/no/such/dir/out.prn";
  h.printerFails = true;
  EXPECT_EQ(h.Run(), 4);
  EXPECT_EQ(h.errors.str(),
            "kintab: error 4: cannot open the printer \"/no/such/dir/out.prn\": Permission denied\n");
  EXPECT_EQ(h.terminal.text.find("E1="), std::string::npos);
}

TEST(Session, PrinterWriteFailureStopsAtOnce) {
  Harness h({"1 100 12 197 0 85 209 10", "0.0609"}, "P");
  h.printerFailFrom = 20;  // the ten header lines take 20 writes: fails on the first row
  EXPECT_EQ(h.Run(), 101);
  EXPECT_EQ(h.errors.str(),
            "kintab: error 101: cannot write to the printer \"kintab.prn\": No space left on "
            "device\n");
}

TEST(Session, PrinterFailureOnCloseIsNotSuccess) {
  Harness h({"1 100 12 197 0 85 209 10", "0.0609"}, "P");
  h.printerFailsOnClose = true;
  EXPECT_EQ(h.Run(), 101);
  EXPECT_EQ(h.errors.str().find("written to"), std::string::npos);
}

TEST(Session, TerminalWriteFailure) {
  Harness h({"1 100 12 197 0 85 209 10", "0.0609"}, "T");
  h.terminal.failFromWrite = 0;
  EXPECT_EQ(h.Run(), 101);
  EXPECT_NE(h.errors.str().find("cannot write to the terminal"), std::string::npos);
  EXPECT_EQ(h.keys.reads, 0);  // nothing more was read
}

}  // namespace
