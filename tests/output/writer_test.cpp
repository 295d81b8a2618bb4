// The output writer: every format carries the same numbers and the provenance.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>

#include "ravost/output/json.h"
#include "ravost/output/tab_format.h"
#include "ravost/output/writer.h"

namespace ravost::output {
namespace {

// Values that need all 17 digits, one that is exactly a float, a tiny and a huge one.
const double kAwkward[] = {0.1 + 0.2, 1.0 / 3.0, static_cast<double>(0.1f), 5e-324, 1.7976931348623157e308, -2.5e-17};

Table Sample() {
  Table t({{"E", "MeV/u"}, {"R", "mg/cm2"}, {"material", ""}, {"stopped", ""}, {"layer", ""}});
  for (std::size_t i = 0; i < std::size(kAwkward); ++i)
    t.Add({kAwkward[i], -kAwkward[i], std::string(i % 2 ? "a,\"b\"\nc" : "mylar"), i % 2 == 0,
           static_cast<std::int64_t>(i)});
  t.Add({std::nan(""), {}, std::string("tab\there"), false, std::int64_t{-1}});
  return t;
}

Meta SampleMeta() {
  Meta m{.program = "ravost", .version = "1.0.0", .command = "range", .title = "C-12 in mylar"};
  m.model = "fit";
  m.omega = 250;
  m.ion = "C-12";
  m.materials.push_back({.name = "mylar",
                         .phase = "solid",
                         .elements = {{"C", 6, 12.011, 10.0 / 22, 0.625}, {"H", 1, 1.008, 8.0 / 22, 0.042}},
                         .density = 1.397,
                         .densityGiven = false,
                         .meanExcitation = 78.7,
                         .meanExcitationGiven = true});
  m.Add("energy", 0.1 + 0.2);
  return m;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// A minimal RFC 4180 reader of one record that may span lines.
std::vector<std::string> SplitCsv(std::istream& in) {
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (char c; in.get(c);) {
    if (quoted) {
      if (c == '"') {
        if (in.peek() == '"') {
          cells.back() += '"';
          in.get();
        } else {
          quoted = false;
        }
      } else {
        cells.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      cells.emplace_back();
    } else if (c == '\n') {
      break;
    } else {
      cells.back() += c;
    }
  }
  return cells;
}

// The shortest text is fmt's "{}" to the letter and reads back as the same double, over
// every binary exponent, the edges of the fixed notation and the special values.
TEST(Writer, ShortestTextIsFmtsAndReadsBack) {
  std::vector<double> values{0.0,    -0.0,   1.0,    10.0,   1e15,   1e16,  9999999999999998.0, 1e-4,
                             1e-5,   0.0001234, 123456.75, 5e-324, 2.2250738585072014e-308,
                             std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), std::nan("")};
  for (double v : kAwkward) values.push_back(v);
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t bits = random();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    values.push_back(v);  // any bit pattern: every exponent, subnormals, NaNs
    values.push_back(std::ldexp(static_cast<double>(bits >> 40), static_cast<int>(bits % 80) - 60));  // short digits
  }
  for (double v : values) {
    std::string text;
    AppendShortest(text, v);
    ASSERT_EQ(text, fmt::format("{}", v)) << "bits " << std::hex << std::bit_cast<std::uint64_t>(v);
    if (!std::isfinite(v)) continue;
    double back = 0;
    ASSERT_EQ(std::from_chars(text.data(), text.data() + text.size(), back).ec, std::errc()) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(v)) << text;
  }
}

TEST(Writer, CsvReadsBackToTheSameNumbersAndTexts) {
  const std::string csv = Render(Sample(), SampleMeta(), Format::Csv);
  std::istringstream in(csv);
  std::string line;
  std::vector<std::string> comments;
  while (in.peek() == '#' && std::getline(in, line)) comments.push_back(line);
  ASSERT_GE(comments.size(), 5u);
  EXPECT_EQ(comments[0], "# ravost 1.0.0 range");
  EXPECT_NE(csv.find("# model: fit\n"), std::string::npos);
  EXPECT_NE(csv.find("# omega: 250 eV\n"), std::string::npos);
  EXPECT_NE(csv.find("density 1.397 g/cm3 (table); I 78.7 eV (given)"), std::string::npos);
  EXPECT_EQ(comments.back(), "# units: MeV/u,mg/cm2,,,");
  EXPECT_EQ(SplitCsv(in), (std::vector<std::string>{"E", "R", "material", "stopped", "layer"}));
  for (std::size_t i = 0; i < std::size(kAwkward); ++i) {
    const auto cells = SplitCsv(in);
    ASSERT_EQ(cells.size(), 5u) << i;
    EXPECT_EQ(std::strtod(cells[0].c_str(), nullptr), kAwkward[i]) << cells[0];
    EXPECT_EQ(std::strtod(cells[1].c_str(), nullptr), -kAwkward[i]) << cells[1];
    EXPECT_EQ(cells[2], i % 2 ? "a,\"b\"\nc" : "mylar");
    EXPECT_EQ(cells[3], i % 2 == 0 ? "true" : "false");
  }
  // A value that is not a number is an empty cell, never "nan".
  EXPECT_EQ(SplitCsv(in), (std::vector<std::string>{"", "", "tab\there", "false", "-1"}));
  EXPECT_EQ(csv.find("nan"), std::string::npos);
}

TEST(Writer, TsvKeepsOneLinePerRow) {
  const auto lines = Lines(Render(Sample(), SampleMeta(), Format::Tsv));
  std::size_t rows = 0;
  for (const auto& l : lines)
    if (l[0] != '#') {
      ++rows;
      EXPECT_EQ(std::count(l.begin(), l.end(), '\t'), 4) << l;
    }
  EXPECT_EQ(rows, 1 + Sample().size());
}

TEST(Writer, JsonAndJsonLinesReadBackWithTheirMeta) {
  const Table t = Sample();
  const nlohmann::json doc = nlohmann::json::parse(Render(t, SampleMeta(), Format::Json));
  const auto lines = Lines(Render(t, SampleMeta(), Format::Jsonl));
  ASSERT_EQ(lines.size(), 1 + t.size());
  for (const nlohmann::json& meta : {doc["meta"], nlohmann::json::parse(lines[0])["meta"]}) {
    EXPECT_EQ(meta["program"], "ravost");
    EXPECT_EQ(meta["model"], "fit");
    EXPECT_EQ(meta["omega_eV"], 250);
    EXPECT_EQ(meta["materials"][0]["density_g_cm3"], 1.397);
    EXPECT_EQ(meta["materials"][0]["I_given"], true);
    EXPECT_EQ(meta["materials"][0]["elements"][1]["symbol"], "H");
    EXPECT_EQ(meta["energy"].get<double>(), 0.1 + 0.2);
    EXPECT_EQ(meta["columns"][1]["unit"], "mg/cm2");
  }
  ASSERT_EQ(doc["rows"].size(), t.size());
  for (std::size_t i = 0; i < std::size(kAwkward); ++i) {
    for (const nlohmann::json& row : {doc["rows"][i], nlohmann::json::parse(lines[i + 1])}) {
      EXPECT_EQ(row["E"].get<double>(), kAwkward[i]);
      EXPECT_EQ(row["R"].get<double>(), -kAwkward[i]);
      EXPECT_EQ(row["material"], i % 2 ? "a,\"b\"\nc" : "mylar");
      EXPECT_EQ(row["stopped"], i % 2 == 0);
      EXPECT_EQ(row["layer"], i);
    }
  }
  EXPECT_TRUE(doc["rows"].back()["E"].is_null());
  EXPECT_TRUE(doc["rows"].back()["R"].is_null());
}

TEST(Writer, JsonTextsStayValidForAnyBytes) {
  Table t({{"name", ""}});
  t.Add({std::string("\x01\xff\xc3\xa9\xed\xa0\x80\"\\")});
  const nlohmann::json doc = nlohmann::json::parse(Render(t, {.program = "p"}, Format::Json));
  EXPECT_EQ(doc["rows"][0]["name"], "\u0001\uFFFD\u00e9\uFFFD\uFFFD\uFFFD\"\\");
}

TEST(Writer, TextAlignsColumnsWithUnitsAndRoundsForTheEye) {
  Table t({{"E", "MeV/u"}, {"material", ""}, {"R", "mg/cm2"}});
  t.Add({10.0, std::string("mylar"), 1.0 / 3.0});
  t.Add({1627.25, std::string("CuSO4·5H2O"), 12345678.9});  // "·" is two bytes, one column
  const auto lines = Lines(Render(t, {.title = "C-12"}, Format::Text));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "C-12");
  EXPECT_EQ(lines[1], "      E  material              R");
  EXPECT_EQ(lines[2], "[MeV/u]                 [mg/cm2]");
  EXPECT_EQ(lines[3], "     10  mylar          0.333333");
  EXPECT_EQ(lines[4], "1627.25  CuSO4·5H2O  1.23457e+07");
}

TEST(Writer, FormatNames) {
  for (Format f : {Format::Text, Format::Csv, Format::Tsv, Format::Json, Format::Jsonl, Format::Tab})
    EXPECT_EQ(ParseFormat(FormatName(f)), f);
  EXPECT_THROW(ParseFormat("xml"), std::invalid_argument);
}

TEST(TabFormat, GridTitleAndRows) {
  const auto grid = tab::Grid();
  EXPECT_EQ(grid[0], 0.25f);
  EXPECT_EQ(grid[11], 3.0f);
  EXPECT_EQ(grid[12], 3.25f);
  EXPECT_EQ(grid[47], 1627.25f);
  Table t({{"E/A", "MeV/u"}, {"R", "um"}, {"S", "MeV/(mg/cm2)"}, {"REL", "MeV/(mg/cm2)"}});
  t.Add({0.25, 12345.678, 1.0, 0.5});
  Meta meta{.program = "ravost"};
  meta.ion = "He-4";
  meta.omega = 12345;
  meta.Add("label", std::string("2-H;1-O;Solid"));
  EXPECT_EQ(Render(t, meta, Format::Tab),
            " He-4 in 2-H;1-O;Solid\r\n"
            " E/A     R [mkm]   S [MeV/mg/cm^2]  REL(OMEGA=1234) [MeV/mg/cm^2]\r\n"
            "   0.25   1.235E+0004   1.000E+0000      5.000E-0001\r\n");
  EXPECT_THROW(Render(Sample(), SampleMeta(), Format::Tab), std::invalid_argument);
  EXPECT_EQ(tab::MaterialLabel(tab::ElementLabel(2, "H") + tab::ElementLabel(1, "O"), false), "2-H;1-O;Solid");
  EXPECT_EQ(tab::MaterialLabel(tab::ElementLabel(123, "C"), true), "12-C;Gas");
}

}  // namespace
}  // namespace ravost::output
