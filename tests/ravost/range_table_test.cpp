// Range tables: the pager, the table file and its failures.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "common/numfmt.h"
#include "harness.h"
#include "ravost/range_table.h"
#include "ravost/shell.h"
#include "ravost/table_file.h"
#include "ravost/stopping.h"

namespace ravost::test {
namespace {

const char* kHeaderMg = " E/A     R [mg/cm^2]   S [MeV/mg/cm^2]  REL(OMEGA= 250) [MeV/mg/cm^2]";
const char* kHeaderMkm = " E/A     R [mkm]   S [MeV/mg/cm^2]  REL(OMEGA= 250) [MeV/mg/cm^2]";

// The 48 energies of the grid, page by page.
std::vector<float> Grid() {
  std::vector<float> e;
  const float starts[] = {0.25f, 3.25f, 27.25f, 219.25f};
  const float steps[] = {0.25f, 2, 16, 128};
  for (int p = 0; p < 4; ++p)
    for (int r = 0; r < 12; ++r) e.push_back(starts[p] + steps[p] * r);
  return e;
}

std::string Row(const CalcState& st, float e, int m) {
  float r = 0, sp = 0, rel = 0;
  Stopping(st, e, m, r, sp, rel);
  return num::FormatFixed(e, 7, 2) + "  " + num::FormatSci(r, 12) + "  " + num::FormatSci(sp, 12) +
         "     " + num::FormatSci(rel, 12);
}

// A row's characters class by class: E/A "dddd.dd" (leading blanks), then three numbers
// "sd.dddEsdddd" (s: blank or "-" before the digit, "+" or "-" in the exponent).
bool RowShape(const std::string& row) {
  const std::string shape = "####.##  ~#.###E^####  ~#.###E^####     ~#.###E^####";
  if (row.size() != shape.size()) return false;
  bool leading = true;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const char c = row[i];
    const bool digit = c >= '0' && c <= '9';
    switch (shape[i]) {
      case '#':
        if (i < 4 && leading && c == ' ') continue;  // blanks before the first digit
        leading = false;
        if (!digit) return false;
        break;
      case '~':
        if (c != ' ' && c != '-') return false;
        break;
      case '^':
        if (c != '+' && c != '-') return false;
        break;
      default:
        if (c != shape[i]) return false;
    }
  }
  return true;
}

std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i; (i = bytes.find("\r\n", start)) != std::string::npos; start = i + 2) {
    lines.push_back(bytes.substr(start, i - start));
  }
  EXPECT_EQ(start, bytes.size()) << "text after the last line end";
  return lines;
}

// One water material; "Tabulate " for material 1.
Script Tabulate(const char* material = "1") {
  return Script().Line("1").Then(Water()).Right(6).Enter().Line(material);
}

TEST(RangeTable, RowShapeCheck) {
  EXPECT_TRUE(RowShape("   0.25   4.881E-0001   2.022E+0000      1.669E+0000"));
  EXPECT_TRUE(RowShape("1627.25  -6.319E+0005   7.973E-0003     -4.308E-0003"));
  EXPECT_FALSE(RowShape("   0.25   4.881E-001   2.022E+0000      1.669E+0000 "));
  EXPECT_FALSE(RowShape(" 1 0.25   4.881E-0001   2.022E+0000      1.669E+0000"));
  EXPECT_FALSE(RowShape("   0.25   4.881e-0001   2.022E+0000      1.669E+0000"));
}

TEST(RangeTable, Layout) {
  EXPECT_EQ(TableRow(0.25f, 1.5f, 2.25f, -0.5f),
            "   0.25   1.500E+0000   2.250E+0000     -5.000E-0001");
  EXPECT_EQ(TableRow(1627.25f, 12345.678f, 0, 0).size(), 52u);
  CalcState st;
  st.omega = 12345;
  EXPECT_EQ(TableHeader(st, false), " E/A     R [mg/cm^2]   S [MeV/mg/cm^2]  REL(OMEGA=12345) [MeV/mg/cm^2]");
  EXPECT_EQ(TableHeader(st, true), " E/A     R [mg/cm^2]   S [MeV/mg/cm^2]  REL(OMEGA=1234) [MeV/mg/cm^2]");
}

struct PageCase {
  int keys;  // keys pressed after the first page appeared
  int page;  // page shown, 1..4
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.keys << " keys"; }

class Pages : public ::testing::TestWithParam<PageCase> {};

TEST_P(Pages, EveryKeyShowsTheNextPage) {
  Session s;
  Script script = Tabulate();
  script.Type(std::string(static_cast<std::size_t>(GetParam().keys), 'x'));
  ASSERT_TRUE(s.Start(script).inputRanOut);
  const std::vector<float> grid = Grid();
  EXPECT_EQ(s.Console(1, 11, 69), kHeaderMg);
  for (int r = 0; r < 12; ++r) {
    const float e = grid[static_cast<std::size_t>((GetParam().page - 1) * 12 + r)];
    EXPECT_EQ(s.Console(1, 12 + r, 53), Row(s.state, e, 1) + " ") << "row " << r;
  }
  EXPECT_EQ(s.Console(55, 14, 9), " Alt W : ");
  EXPECT_EQ(s.Console(55, 15, 15), " write to file ");
  EXPECT_EQ(s.ConsoleColor(56, 14), 2);
  EXPECT_EQ(s.Console(1, 24, 54), " Any key to continue; Esc-Quit; He-4 in 2-H;1-O;Solid ");
  EXPECT_EQ(s.ConsoleColor(2, 24), 2);
  EXPECT_EQ(s.ConsoleColor(23, 24), 10);
  EXPECT_EQ(s.ConsoleColor(33, 24), 12);
  EXPECT_EQ(s.ConsoleColor(1, 12), 7);
}

INSTANTIATE_TEST_SUITE_P(Keys, Pages,
                         ::testing::Values(PageCase{0, 1}, PageCase{1, 2}, PageCase{2, 3},
                                           PageCase{3, 4}, PageCase{6, 4}));

// The whole file, byte for byte: a title, the header, 48 rows, CR LF after each.
TEST(TableFile, DefaultNameAndContent) {
  Session s;
  const Outcome run = s.Start(Tabulate().Ctrl('Q').Enter().Esc());
  ASSERT_TRUE(run.endedByEsc);
  ASSERT_EQ(s.files.files.count("He-4.tab"), 1u);
  std::string expected = " He-4 in 2-H;1-O;Solid\r\n" + std::string(kHeaderMg) + "\r\n";
  for (float e : Grid()) expected += Row(s.state, e, 1) + "\r\n";
  const std::string& bytes = s.files.files["He-4.tab"];
  EXPECT_EQ(bytes, expected);
  const std::vector<std::string> lines = Lines(bytes);
  ASSERT_EQ(lines.size(), 50u);
  for (std::size_t i = 2; i < 50; ++i) {
    EXPECT_EQ(lines[i].size(), 52u) << "line " << i + 1;
    EXPECT_TRUE(RowShape(lines[i])) << lines[i];
  }
  EXPECT_TRUE(lines[2].starts_with("   0.25"));
  EXPECT_TRUE(lines[49].starts_with("1627.25"));
  EXPECT_EQ(s.files.closed, 1);
}

TEST(TableFile, TypedNameUsedAsTyped) {
  Session s;
  s.Start(Tabulate().Ctrl('Q').Line("water table.dat").Esc());
  EXPECT_EQ(s.files.files.size(), 1u);
  EXPECT_EQ(s.files.files.count("water table.dat"), 1u);
}

TEST(TableFile, MicrometreHeader) {
  Session s;
  std::string shown;
  s.files.onClose = [&] { shown = s.Console(1, 11, 66); };
  s.Start(Script().Line("1").Then(Water()).Alt('M').Right(6).Enter().Line("1").Ctrl('Q').Enter());
  EXPECT_EQ(shown, std::string(kHeaderMkm) + " ");
  const std::vector<std::string> lines = Lines(s.files.files["He-4.tab"]);
  ASSERT_EQ(lines.size(), 50u);
  EXPECT_EQ(lines[1], kHeaderMkm);
  float r = 0, sp = 0, rel = 0;
  Stopping(s.state, 0.25f, 1, r, sp, rel);
  EXPECT_EQ(lines[2].substr(9, 12), num::FormatSci(r, 12));
}

struct OmegaCase {
  const char* typed;
  const char* screen;  // omega text in the header on the screen
  const char* file;    // and in the file
};

void PrintTo(const OmegaCase& c, std::ostream* os) { *os << "omega " << c.typed; }

class OmegaField : public ::testing::TestWithParam<OmegaCase> {};

TEST_P(OmegaField, WidthFourCutInTheFile) {
  const OmegaCase& c = GetParam();
  Session s;
  std::string shown;
  s.files.onClose = [&] { shown = s.Console(1, 11, 71); };
  s.Start(Script().Line("1").Then(Water()).Left().Enter().Line(c.typed).Left().Enter().Line("1").Ctrl(
      'Q').Enter());
  const std::string tail = ") [MeV/mg/cm^2]";
  const std::string head = " E/A     R [mg/cm^2]   S [MeV/mg/cm^2]  REL(OMEGA=";
  EXPECT_EQ(shown, (head + c.screen + tail + "      ").substr(0, 71));
  EXPECT_EQ(Lines(s.files.files["He-4.tab"])[1], head + c.file + tail);
}

INSTANTIATE_TEST_SUITE_P(Values, OmegaField,
                         ::testing::Values(OmegaCase{"250", " 250", " 250"},
                                           OmegaCase{"12345", "12345", "1234"},
                                           OmegaCase{"5", "   5", "   5"},
                                           OmegaCase{"99.6", " 100", " 100"}));

TEST(RangeTable, AltWOnPageOneShowsPageTwoFirst) {
  Session s;
  ASSERT_TRUE(s.Start(Tabulate().Alt('W')).inputRanOut);
  EXPECT_EQ(s.Console(1, 12, 7), "   3.25");
  EXPECT_EQ(s.Console(54, 16, 13), " File name : ");
  EXPECT_EQ(s.ConsoleColor(55, 16), 12);
}

TEST(RangeTable, CtrlQOpensTheFileDialogAtOnce) {
  Session s;
  ASSERT_TRUE(s.Start(Tabulate().Ctrl('Q')).inputRanOut);
  EXPECT_EQ(s.Console(1, 12, 7), "   0.25");
  EXPECT_EQ(s.Console(54, 16, 13), " File name : ");
}

TEST(RangeTable, AltWAfterTheLastPageWritesTheWholeTable) {
  Session s;
  s.Start(Tabulate().Type("xxxxx").Alt('W').Enter());
  EXPECT_EQ(Lines(s.files.files["He-4.tab"]).size(), 50u);
}

TEST(RangeTable, EscWritesNothing) {
  Session s;
  const Outcome run = s.Start(Tabulate().Type("x").Esc().Esc());
  EXPECT_TRUE(run.endedByEsc);
  EXPECT_TRUE(s.files.files.empty());
  EXPECT_EQ(s.state.lastKey, 27);
}

// The screen under the table, here with a traverse drawn, comes back as it was. Only
// the menu bar differs: the closing MarkMenuItem writes the highlighted item white.
TEST(RangeTable, ScreenRestoredAfterTheTable) {
  Script before = Script().Line("1").Then(Water()).Right(3).Enter().Line("100").Left().Enter().Right(4);
  Session a, b, c;
  a.Start(before);
  b.Start(Script(before).Enter().Line("1").Type("xx").Esc());
  c.Start(Script(before).Enter().Line("1").Ctrl('Q').Enter());
  auto differences = [&](const Session& x) {
    const auto pa = a.Picture(), px = x.Picture();
    std::vector<std::pair<int, int>> diff;
    for (std::size_t i = 0; i < 640u * 463u; ++i)
      if (pa[i] != px[i]) diff.emplace_back(static_cast<int>(i % 640), static_cast<int>(i / 640));
    return diff;
  };
  EXPECT_EQ(differences(b), (std::vector<std::pair<int, int>>{}));
  EXPECT_EQ(differences(c), (std::vector<std::pair<int, int>>{}));
}

struct ClipCase {
  const char* typed;
  int tabulated;
};

void PrintTo(const ClipCase& c, std::ostream* os) { *os << "typed " << c.typed; }

class MaterialNumber : public ::testing::TestWithParam<ClipCase> {};

TEST_P(MaterialNumber, OutsideTheCountIsTheLast) {
  Session s;
  Script script = Script().Line("3").Then(Define({"1 1 1"})).Then(Define({"1 2 4"})).Then(
      Define({"1 3 7"}));
  script.Right(6).Enter().Line(GetParam().typed);
  s.Start(script);
  const char* labels[] = {"", "1-H;Solid", "1-He;Solid", "1-Li;Solid"};
  EXPECT_EQ(s.Console(33, 24, 20), (std::string("He-4 in ") + labels[GetParam().tabulated] + "      ").substr(0, 20));
}

INSTANTIATE_TEST_SUITE_P(Numbers, MaterialNumber,
                         ::testing::Values(ClipCase{"0", 3}, ClipCase{"9", 3}, ClipCase{"2", 2},
                                           ClipCase{"-1", 3}, ClipCase{"x\n1", 1}));

TEST(RangeTable, WithoutMaterialsOnlyBeeps) {
  Session s;
  const Outcome run = s.Start(Script().Line("0").Right(6).Enter().Esc());
  EXPECT_TRUE(run.endedByEsc);
  EXPECT_EQ(s.Tones().back(), (std::pair<int, int>{100, 5}));
}

TEST(TableFile, NameThatCannotBeCreated) {
  Session s;
  s.files.refuse.insert("nodir/x.tab");
  std::string message, wrapped;
  int speaker = 0;
  s.host().onSleep = [&](int ms) {
    if (ms != 1000) return;
    message = s.Console(54, 18, 18);
    wrapped = s.Console(54, 19, 2);
    speaker = s.machine().SpeakerHz();
  };
  ASSERT_TRUE(s.Start(Tabulate().Ctrl('Q').Line("nodir/x.tab")).inputRanOut);
  EXPECT_TRUE(s.files.files.empty());
  // 18 columns: the last "!" wraps to the next row; the tone sounds meanwhile.
  EXPECT_EQ(message, "Error file-name !!");
  EXPECT_EQ(wrapped, "! ");
  EXPECT_EQ(speaker, 500);
  const auto tones = s.Tones();
  EXPECT_NE(std::find(tones.begin(), tones.end(), std::pair<int, int>{500, 1000}), tones.end());
}

TEST(TableFile, FailingWritesReportedPerRow) {
  Session s;
  s.files.diskFull = true;
  std::vector<std::string> rows;
  s.files.onClose = [&] {
    for (int r = 11; r <= 24; ++r) rows.push_back(s.Console(54, r, 18));
  };
  ASSERT_TRUE(s.Start(Tabulate().Ctrl('Q').Enter()).inputRanOut);
  EXPECT_EQ(s.files.errorsReported, 48);
  EXPECT_EQ(s.files.closed, 1);
  // The messages have scrolled the file-name window: all but its last row hold one.
  ASSERT_EQ(rows.size(), 14u);
  for (int r = 0; r < 13; ++r) EXPECT_EQ(rows[static_cast<std::size_t>(r)], "Writing ERROR !!! ") << r;
  EXPECT_EQ(rows[13], std::string(18, ' '));
}

// The real file system on a full disk: every row's check fails and says so.
TEST(TableFile, DevFullGivesWritingErrorPerRow) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  struct Recording final : TableFileSystem {
    struct File final : TableFile {
      File(std::unique_ptr<TableFile> real, Recording& owner) : real(std::move(real)), owner(owner) {}
      void WriteLine(std::string_view line) override { real->WriteLine(line); }
      void WriteText(std::string_view bytes) override { real->WriteText(bytes); }
      bool CheckError() override {
        const bool failed = real->CheckError();
        owner.failures += failed;
        return failed;
      }
      void Close() override {
        real->Close();
        owner.onClose();
      }
      std::unique_ptr<TableFile> real;
      Recording& owner;
    };
    std::unique_ptr<TableFile> Create(const std::string& name) override {
      auto real = posix.Create(name);
      return real ? std::make_unique<File>(std::move(real), *this) : nullptr;
    }
    std::string Folder() const override { return posix.Folder(); }
    PosixTableFileSystem posix;
    int failures = 0;
    std::function<void()> onClose;
  } files;

  ScriptHost host;
  pc::Machine m(host);
  const Script script = Tabulate().Ctrl('Q').Line("/dev/full");
  for (const pc::Key& k : script.keys) m.PushKey(k);
  CalcState state;
  std::string last;
  files.onClose = [&] {
    const pc::CellGrid g = m.Cells();
    for (int c = 53; c < 71; ++c) last += static_cast<char>(g.at(c, 22).ch);
  };
  EXPECT_THROW(StartUp(m, state, files), pc::RunStopped);
  EXPECT_EQ(files.failures, 48);
  EXPECT_EQ(last, "Writing ERROR !!! ");
}

}  // namespace
}  // namespace ravost::test
