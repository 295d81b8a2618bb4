// The ravost commands as a user runs them: their numbers are the library's, the .tab
// output is the interactive program's file, batches keep their order, and the exit
// codes say what happened.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ravost/batch/runner.h"
#include "ravost/cli/batch.h"
#include "ravost/cli/calc.h"
#include "ravost/matter/material_text.h"
#include "ravost/matter/table.h"
#include "ravost/output/writer.h"
#include "ravost/physics.h"

namespace {

namespace fs = std::filesystem;
namespace ph = ravost::physics;
using nlohmann::json;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ravost-cli-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs a shell command line in the test's folder ("ravost" is the built program);
  // standard output in out_, standard error in err_. Returns the exit status.
  int Shell(const std::string& line, const std::string& input = "") {
    std::ofstream(dir_ / "in.txt", std::ios::binary) << input;
    const std::string cmd = "cd " + Quote(dir_.string()) + " && ravost() { " + Quote(RAVOST_BINARY) +
                            " \"$@\"; } && (" + line + ") < in.txt > out.txt 2> err.txt";
    const int status = std::system(("bash -c " + Quote(cmd)).c_str());
    out_ = ReadFile(dir_ / "out.txt");
    err_ = ReadFile(dir_ / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int Ravost(const std::vector<std::string>& args, const std::string& input = "") {
    std::string line = "ravost";
    for (const std::string& a : args) {
      line += ' ';
      line += Quote(a);
    }
    return Shell(line, input);
  }
  std::vector<std::string> OutLines() const {
    std::vector<std::string> lines;
    std::istringstream in(out_);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }

  fs::path dir_;
  std::string out_, err_;
};

// The .tab file of the command line and of the interactive program for the same ion,
// material (the composition the command line used, typed into the material dialog),
// unit, density and omega.
TEST_F(Cli, TabFormatIsTheInteractiveProgramsFile) {
  struct Case {
    std::string ion, material, unit, omega;
    int z, a;
  };
  for (const Case& c : {Case{"He-4", "H2O", "mg/cm2", "250", 2, 4}, Case{"12C", "mylar", "um", "1000", 6, 12},
                        Case{"p", "isobutane 50mbar", "um", "12345", 1, 1}}) {
    SCOPED_TRACE(c.ion + " in " + c.material);
    const std::vector<std::string> common{c.ion, c.material, "--unit", c.unit, "--omega", c.omega};
    std::vector<std::string> args{"table"};
    args.insert(args.end(), common.begin(), common.end());
    auto withFormat = args;
    withFormat.insert(withFormat.end(), {"--format", "json"});
    ASSERT_EQ(Ravost(withFormat), 0) << err_;
    const json meta = json::parse(out_)["meta"];
    const json& m = meta["materials"][0];
    // The proportions, Z and A of the elements as the library hands them to the model.
    const ph::Material material = ravost::matter::ParseMaterial(c.material);
    std::ostringstream keys;
    keys.precision(9);
    keys << "1\n" << material.fitElements().size() << "\n" << (material.gas() ? "y" : "n") << "\n";
    for (const auto& e : material.fitElements()) keys << e.proportion << " " << e.z << " " << e.a << "\n";
    keys.precision(17);
    keys << "\n" << c.z << " " << c.a << "\n<Left>\n" << c.omega << "\n";
    if (c.unit == "um") keys << "<Alt-M><Alt-R>" << m["density_g_cm3"].get<double>() << "\n";
    keys << "<Right><Right><Right><Right><Right><Right><Right>\n1\n<Ctrl-Q>program.tab\n<Esc>";
    std::ofstream(dir_ / "session.keys") << keys.str();
    ASSERT_EQ(Ravost({"--keys", "session.keys"}), 0) << err_;
    const std::string program = ReadFile(dir_ / "program.tab");
    ASSERT_EQ(std::count(program.begin(), program.end(), '\n'), 50);

    // The same title: the label as the dialog built it from those proportions.
    const std::string title = program.substr(0, program.find("\r\n"));
    args.insert(args.end(), {"--format", "tab", "--label", title.substr(title.find(" in ") + 4), "-o", "cli.tab"});
    ASSERT_EQ(Ravost(args), 0) << err_;
    EXPECT_EQ(ReadFile(dir_ / "cli.tab"), program);
    // Without --label the command builds the program's label itself.
    args.resize(args.size() - 4);
    ASSERT_EQ(Ravost(args), 0) << err_;
    EXPECT_EQ(out_.substr(out_.find("\r\n")), program.substr(program.find("\r\n")));
  }
}

// A minimal CSV reader for unquoted cells.
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells(1);
  for (char c : line) {
    if (c == ',') cells.emplace_back();
    else cells.back() += c;
  }
  return cells;
}

TEST_F(Cli, CsvAndJsonReadBackToTheLibrarysNumbers) {
  const ph::Ion ion = ph::Ion::Parse("12C");
  const ph::Material mylar = ravost::matter::ParseMaterial("mylar");
  const ph::Calculator calc(ion, mylar, ph::Conditions(500));
  const std::vector<double> energies{10, 1200.0 / 12, 0.6 / 12};
  const std::vector<std::string> args{"range", "12C", "mylar", "10MeV/u", "1200MeV", "0.6MeV", "--omega", "500"};

  auto csvArgs = args;
  csvArgs.insert(csvArgs.end(), {"--format", "csv"});
  ASSERT_EQ(Ravost(csvArgs), 0) << err_;
  std::vector<std::vector<std::string>> rows;
  for (const std::string& l : OutLines())
    if (l[0] != '#') rows.push_back(Cells(l));
  ASSERT_EQ(rows.size(), 1 + energies.size());
  EXPECT_EQ(rows[0], (std::vector<std::string>{"E/A", "E", "R", "R_um", "S", "REL"}));
  EXPECT_NE(out_.find("# model: fit\n# omega: 500 eV\n# ion: C-12\n# material: mylar"), std::string::npos) << out_;

  // Omega with its unit is the same omega.
  auto keV = args;
  keV[keV.size() - 1] = "0.5 keV";
  keV.insert(keV.end(), {"--format", "csv"});
  const std::string csv = out_;
  ASSERT_EQ(Ravost(keV), 0) << err_;
  EXPECT_EQ(out_, csv);

  auto jsonArgs = args;
  jsonArgs.insert(jsonArgs.end(), {"--format", "json"});
  ASSERT_EQ(Ravost(jsonArgs), 0) << err_;
  const json doc = json::parse(out_);
  EXPECT_EQ(doc["meta"]["materials"][0]["density_g_cm3"].get<double>(), *mylar.density());
  EXPECT_EQ(doc["meta"]["materials"][0]["I_eV"].get<double>(), mylar.meanExcitation());
  for (std::size_t i = 0; i < energies.size(); ++i) {
    const ph::StoppingValues v = calc.At(energies[i]);
    const json& row = doc["rows"][i];
    EXPECT_EQ(row["E/A"].get<double>(), energies[i]);
    EXPECT_EQ(row["R"].get<double>(), v.range);
    EXPECT_EQ(row["S"].get<double>(), v.stopping);
    EXPECT_EQ(row["REL"].get<double>(), v.rel);
    EXPECT_EQ(row["R_um"].get<double>(), ph::MgCm2ToMicrometres(v.range, mylar));
    EXPECT_EQ(std::strtod(rows[i + 1][2].c_str(), nullptr), v.range);
    EXPECT_EQ(std::strtod(rows[i + 1][4].c_str(), nullptr), v.stopping);
    EXPECT_EQ(std::strtod(rows[i + 1][5].c_str(), nullptr), v.rel);
  }

  // The evaluated model: its numbers, and in the header the NIST I-value it takes.
  const ph::Calculator evaluated(ion, mylar, ph::Conditions(500, ph::Model::Evaluated));
  jsonArgs.insert(jsonArgs.end(), {"--model", "evaluated"});
  ASSERT_EQ(Ravost(jsonArgs), 0) << err_;
  const json eval = json::parse(out_);
  EXPECT_EQ(eval["meta"]["model"], "evaluated");
  EXPECT_EQ(eval["meta"]["materials"][0]["I_eV"].get<double>(), 78.7);
  for (std::size_t i = 0; i < energies.size(); ++i) {
    const ph::StoppingValues v = evaluated.At(energies[i]);
    EXPECT_EQ(eval["rows"][i]["R"].get<double>(), v.range);
    EXPECT_EQ(eval["rows"][i]["S"].get<double>(), v.stopping);
    EXPECT_EQ(eval["rows"][i]["REL"].get<double>(), v.rel);
  }
}

// The material listing is the whole table, a search its matches; a search that finds
// nothing says so and suggests the names near it.
TEST_F(Cli, MaterialsListsAndSearchesTheTable) {
  ASSERT_EQ(Ravost({"materials", "--format", "json"}), 0) << err_;
  EXPECT_EQ(json::parse(out_)["rows"].size(), ravost::matter::Materials().size());

  ASSERT_EQ(Ravost({"materials", "iodide", "--format", "json"}), 0) << err_;
  const json found = json::parse(out_);
  std::vector<std::string> names;
  for (const json& row : found["rows"]) names.push_back(row["name"]);
  EXPECT_NE(std::find(names.begin(), names.end(), "CsI"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "NaI"), names.end());
  EXPECT_EQ(names.size(), ravost::matter::SearchMaterials("iodide").size());
  EXPECT_EQ(err_, "");
  // A mixture shows its composition by mass, a compound its formula.
  ASSERT_EQ(Ravost({"materials", "G4_AIR", "--format", "json"}), 0) << err_;
  const json air = json::parse(out_)["rows"][0];
  EXPECT_EQ(air["formula"], "");
  EXPECT_EQ(air["composition"], "C 0.0124%, N 75.5%, O 23.2%, Ar 1.28%");
  EXPECT_EQ(found["rows"][0]["composition"], "");

  ASSERT_EQ(Ravost({"materials", "mylr", "--format", "json"}), 0) << err_;
  EXPECT_TRUE(json::parse(out_)["rows"].empty());
  EXPECT_EQ(err_, "ravost materials: no material's name, alias or formula contains \"mylr\"; "
                  "did you mean \"mylar\"?\n");
}

// The provenance says whether the density was typed (or followed from a typed pressure or
// temperature), however the number and its unit are spaced.
TEST_F(Cli, ProvenanceSaysWhereTheDensityCameFrom) {
  const struct {
    const char* material;
    bool given;
  } cases[] = {
      {"water", false},           {"water 1.1 g/cm3", true},     {"CH2 0.93g/cm3", true},
      {"isobutane", false},       {"isobutane 50 mbar", true},   {"isobutane 350K", true},
      {"isobutane 20 degC", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.material);
    ASSERT_EQ(Ravost({"range", "p", c.material, "10MeV", "--format", "json"}), 0) << err_;
    EXPECT_EQ(json::parse(out_)["meta"]["materials"][0]["density_given"].get<bool>(), c.given);
  }
  ASSERT_EQ(Ravost({"stack", "p", "10MeV", "--layer", "isobutane 50 mbar 6 cm", "--format", "json"}), 0) << err_;
  EXPECT_TRUE(json::parse(out_)["meta"]["materials"][0]["density_given"].get<bool>());
}

// The title shows the material and layers as typed, on one line, so that the options in
// force are seen in every format (the text table has no other header).
TEST_F(Cli, TitleShowsTheMaterialAsTyped) {
  ASSERT_EQ(Ravost({"range", "p", " mylar\n  I=78.7eV ", "10MeV", "--format", "json"}), 0) << err_;
  EXPECT_EQ(json::parse(out_)["meta"]["title"], "H-1 in mylar I=78.7eV");
  ASSERT_EQ(Ravost({"stack", "p", "10MeV", "--layer", "isobutane\t50 mbar 6cm", "--layer", "Si 1um",
                    "--format", "json"}),
            0)
      << err_;
  EXPECT_EQ(json::parse(out_)["meta"]["title"], "H-1 through isobutane 50 mbar 6cm | Si 1um");
}

// Energy grids: a count spaced evenly in ln E, or a real step; the ends as typed and round
// values where the grid has them.
TEST_F(Cli, EnergyGrids) {
  struct Case {
    std::string grid;
    std::size_t count;
    std::vector<std::pair<std::size_t, double>> at;  // index, exact E/A
  };
  const Case cases[] = {
      {"1:100:log3", 3, {{0, 1}, {1, 10}, {2, 100}}},
      {"0.1:1000:log41", 41, {{0, 0.1}, {10, 1}, {20, 10}, {30, 100}, {40, 1000}}},
      {"0.25:20:0.25", 80, {{0, 0.25}, {3, 1}, {79, 20}}},
      {"0.1:0.3:0.1", 3, {{0, 0.1}, {2, 0.3}}},
      {"5:5:log1", 1, {{0, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grid);
    ASSERT_EQ(Ravost({"range", "p", "Si", "--energies", c.grid, "-f", "json"}), 0) << err_;
    const json rows = json::parse(out_)["rows"];
    ASSERT_EQ(rows.size(), c.count);
    for (const auto& [i, e] : c.at) EXPECT_EQ(rows.at(i)["E/A"].get<double>(), e) << i;
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_GT(rows[i]["E/A"].get<double>(), rows[i - 1]["E/A"].get<double>());
  }
}

// The mean values of `ravost stack` are the traverse's, with the spread columns and
// without them (--no-spread, "spread":false in a batch).
// Every "$ ravost ..." of docs/materials.md prints what the page shows under it (standard
// error first: a search that finds nothing says so before the empty table).
TEST_F(Cli, MaterialsDocExamplesAreWhatTheCommandsPrint) {
  std::istringstream doc(ReadFile(MATERIALS_DOC));
  std::vector<std::pair<std::string, std::string>> examples;  // command line, what it prints
  bool fenced = false, inExample = false;
  for (std::string line; std::getline(doc, line);) {
    if (line.starts_with("```")) {
      fenced = !fenced;
      inExample = false;
    } else if (fenced && line.starts_with("$ ravost ")) {
      examples.push_back({line.substr(2), ""});
      inExample = true;
    } else if (inExample) {
      examples.back().second += line + "\n";
    }
  }
  ASSERT_GE(examples.size(), 10u);
  for (const auto& [command, shown] : examples) {
    SCOPED_TRACE(command);
    Shell(command);
    EXPECT_EQ(err_ + out_, shown);
  }
}

TEST_F(Cli, StackAgreesWithTheTraverse) {
  const std::vector<std::string> texts{"mylar 2um", "isobutane 50mbar 6cm", "Si 300um"};
  std::vector<ph::Layer> layers;
  for (const auto& t : texts) layers.push_back(ravost::matter::ParseLayer(t));
  const ph::Ion ion = ph::Ion::Parse("12C");
  auto check = [&](const json& r, double e0, std::size_t i, bool spread) {
    const ph::Traversal t = ph::Traverse(ion, layers, e0);
    ASSERT_LT(i, t.layers.size());
    EXPECT_EQ(r["E0"].get<double>(), e0);
    EXPECT_EQ(r["layer"].get<int>(), static_cast<int>(i + 1));
    EXPECT_EQ(r["entry"].get<double>(), t.layers[i].entryEnergy);
    EXPECT_EQ(r["exit"].get<double>(), t.layers[i].exitEnergy);
    EXPECT_EQ(r["stopped"].get<bool>(), t.layers[i].stopped);
    EXPECT_EQ(r.contains("sigma_E"), spread);
    EXPECT_EQ(r.size(), spread ? 18u : 9u);
  };
  for (bool spread : {true, false}) {
    SCOPED_TRACE(spread ? "with the spread" : "--no-spread");
    std::vector<std::string> args{"stack", "12C", "10MeV/u", "300MeV", "-f", "jsonl"};
    for (const auto& t : texts) args.insert(args.end(), {"--layer", t});
    if (!spread) args.push_back("--no-spread");
    ASSERT_EQ(Ravost(args), 0) << err_;
    const auto lines = OutLines();
    EXPECT_EQ(json::parse(lines.at(0))["meta"].contains("spread"), spread);
    std::size_t row = 1;  // after the meta line
    for (double e0 : {120.0, 300.0})
      for (std::size_t i = 0; i < layers.size(); ++i, ++row) check(json::parse(lines.at(row)), e0, i, spread);
    EXPECT_EQ(row, lines.size());

    const std::string input = "{\"command\":\"stack\",\"ion\":\"12C\",\"energy\":\"300MeV\",\"layers\":"
                              "[\"mylar 2um\",\"isobutane 50mbar 6cm\",\"Si 300um\"]" +
                              std::string(spread ? "" : ",\"spread\":false") + "}\n";
    ASSERT_EQ(Ravost({"batch", "--no-progress"}, input), 0) << err_;
    const json b = json::parse(OutLines().at(0));
    ASSERT_EQ(b["rows"].size(), layers.size());
    for (std::size_t i = 0; i < layers.size(); ++i) check(b["rows"][i], 300.0, i, spread);
  }
  // Without the spread there is nothing for the spread's options to act on.
  EXPECT_EQ(Ravost({"stack", "12C", "300MeV", "--layer", "Si 300um", "--no-spread", "--charge", "5"}), 2);
  EXPECT_NE(err_.find("--no-spread"), std::string::npos) << err_;
  EXPECT_EQ(Ravost({"batch", "--no-progress"}, "{\"command\":\"stack\",\"ion\":\"12C\",\"energy\":\"300MeV\","
                                               "\"layers\":[\"Si 300um\"],\"spread\":false,\"charge\":5}\n"),
            1);
  EXPECT_NE(out_.find("\"ok\":false,\"error\":\"\\\"spread\\\": false leaves out"), std::string::npos) << out_;
}

// A stack case handled again finds the stack of the case before: the same answer, also
// with the fields it may leave out (the model, the layers) left out; a case that differs
// in one of them is answered for itself.
TEST(BatchCases, TheStackOfTheCaseBeforeGivesTheSameAnswer) {
  const ravost::batch::Handler handler = ravost::cli::MakeCaseHandler();
  auto answer = [&](std::string line) {
    const std::size_t size = line.size();
    line.append(ravost::batch::kLinePadding, ' ');  // the room the runner leaves after a line
    std::string out;
    handler(std::string_view(line.data(), size), 1, out);
    return out;
  };
  const std::string plain = R"({"command":"stack","ion":"17C","energy":"50MeV","layers":["Si 10um"]})";
  const std::string model = R"({"command":"stack","ion":"17C","energy":"50MeV","layers":["Si 10um"],"model":"evaluated"})";
  const std::string none = R"({"command":"stack","ion":"17C","energy":"50MeV","layers":[]})";
  const std::string first = answer(plain);
  EXPECT_NE(first.find("\"ok\":true"), std::string::npos) << first;
  EXPECT_EQ(answer(plain), first);
  const std::string empty = answer(none);
  EXPECT_NE(empty, first);
  EXPECT_EQ(answer(none), empty);
  const std::string withModel = answer(model);
  EXPECT_EQ(answer(model), withModel);
  EXPECT_EQ(answer(plain), first);
}

// The batch writes a stack's mean rows straight from the traverse: the same text as the
// table's rows, for an ion that stops at once, in each layer and behind the stack, with
// one writer kept over many cases as the batch keeps it.
TEST(StackRows, JsonIsTheTablesRowsText) {
  std::vector<ph::Layer> layers;
  for (const char* t : {"mylar 2um", "isobutane 50mbar 6cm", "Si 300um"}) layers.push_back(ravost::matter::ParseLayer(t));
  const ph::PreparedStack stack(ph::Ion::Parse("12C"), layers, ph::Conditions());
  ravost::cli::StackRowsJson writer;
  for (double e0 : {0.0, 0.4, 3.0, 60.0, 150.1234, 300.0, 3000.0}) {
    const ravost::output::Table t = ravost::cli::StackTable(stack, {e0});
    std::string expected;
    for (std::size_t r = 0; r < t.size(); ++r) {
      if (r) expected += ',';
      expected += ravost::output::RowJson(t, r);
    }
    std::string written = "[";
    writer.Append(written, stack, e0);
    EXPECT_EQ(written.substr(1), expected) << e0 << " MeV";
  }
}

// The spread columns of `ravost stack` in CSV: names and units in the header, the
// library's numbers to the last bit, empty cells where a value does not exist (sigma_E of
// an ion at rest, a time without a density), and the same rows from `ravost batch`.
TEST_F(Cli, StackCsvCarriesTheSpreadColumns) {
  const std::vector<std::string> texts{"mylar 2um", "isobutane 50mbar 6cm", "Si 300um", "C5H4 2mg/cm2", "Si 1cm"};
  std::vector<ph::Layer> layers;
  for (const auto& t : texts) layers.push_back(ravost::matter::ParseLayer(t));
  const ph::Ion ion = ph::Ion::Parse("12C");
  std::vector<std::string> args{"stack", "12C", "50MeV/u", "--charge", "5", "--sigma-e", "0.5MeV", "-f", "csv"};
  for (const auto& t : texts) args.insert(args.end(), {"--layer", t});
  ASSERT_EQ(Ravost(args), 0) << err_;

  std::vector<std::vector<std::string>> rows;
  std::string columns, units;
  for (const std::string& line : OutLines()) {
    if (line.rfind("# columns: ", 0) == 0) columns = line.substr(11);
    if (line.rfind("# units: ", 0) == 0) units = line.substr(9);
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::stringstream ss(line);
    for (std::string c; std::getline(ss, c, ',');) cells.push_back(c);
    if (line.back() == ',') cells.emplace_back();
    rows.push_back(cells);
  }
  EXPECT_NE(columns.find("sigma_E [MeV], sigma_stop [mg/cm2], sigma_theta [mrad], tof [ns], tof_sum [ns], beta, "
                         "gamma, p [MeV/c], Brho [T m]"),
            std::string::npos)
      << columns;
  EXPECT_NE(units.find(",MeV,mg/cm2,mrad,ns,ns,,,MeV/c,T m"), std::string::npos) << units;
  EXPECT_NE(out_.find("# spread: "), std::string::npos);
  EXPECT_NE(out_.find("addition to the stopping model"), std::string::npos);
  EXPECT_NE(out_.find("# charge: 5"), std::string::npos);
  ASSERT_EQ(rows.size(), texts.size() + 1);
  const std::vector<std::string>& header = rows[0];
  auto cell = [&](std::size_t row, const std::string& name) {
    const auto it = std::find(header.begin(), header.end(), name);
    EXPECT_NE(it, header.end()) << name;
    return rows.at(row + 1).at(static_cast<std::size_t>(it - header.begin()));
  };
  auto number = [&](std::size_t row, const std::string& name) { return std::strtod(cell(row, name).c_str(), nullptr); };

  const ph::BeamTraversal t = ph::TraverseBeam(ion, layers, 600.0, ph::Conditions(), {.charge = 5, .sigmaEnergy = 0.5});
  ASSERT_TRUE(t.mean.stopped);
  ASSERT_EQ(t.mean.stopLayer, 4u);
  double sum = 0;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const ph::LayerSpread& s = t.layers[i];
    EXPECT_EQ(number(i, "exit"), t.mean.layers[i].exitEnergy);
    EXPECT_EQ(number(i, "beta"), s.exit.beta);
    EXPECT_EQ(number(i, "Brho"), s.exit.rigidity);
    if (i < 4) {
      EXPECT_EQ(number(i, "sigma_E"), s.sigmaEnergy) << i;
      EXPECT_EQ(number(i, "sigma_theta"), 1e3 * s.sigmaAngle) << i;
      EXPECT_EQ(cell(i, "sigma_stop"), "");
    }
    if (s.time) {
      sum += *s.time;
      EXPECT_EQ(number(i, "tof"), *s.time) << i;
    }
  }
  // C5H4, a formula and no table material, has no density: no length, no time, from there on no
  // sum either; the ion stops in the last layer with a spread of its stop depth.
  EXPECT_EQ(cell(3, "tof"), "");
  EXPECT_EQ(cell(3, "tof_sum"), "");
  EXPECT_EQ(number(2, "tof_sum"), *t.layers[0].time + *t.layers[1].time + *t.layers[2].time);
  EXPECT_EQ(cell(4, "sigma_E"), "");
  EXPECT_EQ(number(4, "sigma_stop"), t.layers[4].sigmaStopDepth);
  EXPECT_GT(number(4, "sigma_stop"), 0);
  EXPECT_NEAR(number(0, "Brho"), 2.0629 * 6 / 5, 1e-3);

  // The batch gives the same rows.
  std::string input = "{\"command\":\"stack\",\"ion\":\"12C\",\"energy\":\"50MeV/u\",\"charge\":5,"
                      "\"sigma_e\":\"0.5MeV\",\"layers\":[";
  for (std::size_t i = 0; i < texts.size(); ++i) input += (i ? ",\"" : "\"") + texts[i] + "\"";
  input += "]}\n";
  ASSERT_EQ(Ravost({"batch", "--no-progress"}, input), 0) << err_;
  const json b = json::parse(OutLines().at(0));
  ASSERT_EQ(b["rows"].size(), layers.size());
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(b["rows"][i]["sigma_E"].get<double>(), t.layers[i].sigmaEnergy);
    EXPECT_EQ(b["rows"][i]["sigma_theta"].get<double>(), 1e3 * t.layers[i].sigmaAngle);
  }
  EXPECT_TRUE(b["rows"][3]["tof"].is_null());
  EXPECT_EQ(b["rows"][4]["sigma_stop"].get<double>(), t.layers[4].sigmaStopDepth);
}

// One case per inverse command, against the library.
TEST_F(Cli, InverseCommandsGiveTheSolversAnswers) {
  const ph::Ion c12 = ph::Ion::Parse("12C"), he4 = ph::Ion::Parse("4He"), p = ph::Ion::Parse("p");
  const std::vector<ph::Layer> telescope{ravost::matter::ParseLayer("mylar 2um"), ravost::matter::ParseLayer("Si 300um")};
  const std::vector<ph::Layer> thin{ravost::matter::ParseLayer("Si 20um")};
  auto value = [&](const std::vector<std::string>& args, std::size_t row, const char* column) {
    auto a = args;
    a.insert(a.end(), {"--format", "json"});
    EXPECT_EQ(Ravost(a), 0) << err_;
    return json::parse(out_)["rows"].at(row)[column].get<double>();
  };

  EXPECT_EQ(value({"thickness", "12C", "Al", "120MeV", "60MeV"}, 0, "thickness"),
            ph::ThicknessForResidual(c12, ravost::matter::ParseMaterial("Al"), 120, 60).value);
  EXPECT_EQ(value({"incident", "12C", "--layer", "mylar 2um", "--layer", "Si 300um", "--residual", "40MeV"}, 0, "E0"),
            ph::IncidentForResidual(c12, telescope, 40).value);
  const ph::LossSolutions roots = ph::IncidentForLoss(he4, thin, 0, 3);
  ASSERT_TRUE(roots.below && roots.above);
  EXPECT_EQ(value({"incident", "4He", "--layer", "Si 20um", "--loss", "3MeV"}, 0, "E0"), roots.below.value);
  EXPECT_EQ(value({"incident", "4He", "--layer", "Si 20um", "--loss", "3MeV"}, 1, "E0"), roots.above.value);
  EXPECT_EQ(value({"punch", "p", "--layer", "Si 300um", "--layer", "Si 1mm"}, 0, "E0"),
            ph::PunchThrough(p, std::vector<ph::Layer>{ravost::matter::ParseLayer("Si 300um"),
                                                       ravost::matter::ParseLayer("Si 1mm")})
                .value);

  // A question without an answer: exit status 1 and the solver's reason.
  EXPECT_EQ(Ravost({"thickness", "12C", "Al", "120MeV", "160MeV"}), 1);
  EXPECT_NE(err_.find("above the incident energy"), std::string::npos) << err_;
  EXPECT_EQ(out_, "");
}

TEST_F(Cli, BatchKeepsTheOrderAndReportsTheBadLines) {
  std::string input;
  std::vector<bool> good;
  for (int i = 0; i < 3000; ++i) {
    switch (i % 7) {
      case 3: input += "{\"command\":\"stack\",\"ion\":\"12C\",\"energy\":\"-5MeV\",\"layers\":[\"Si 10um\"]}\n"; break;
      case 5: input += "{\"command\":\"range\",\"ion\":\"12C\",\"material\":\"mylr\",\"energy\":\"1MeV/u\"}\n"; break;
      case 6: input += i % 2 ? "not json\n" : "\n"; break;
      default:
        input += "{\"command\":\"stack\",\"ion\":\"12C\",\"energy\":\"" + std::to_string(60 + i) +
                 "MeV\",\"layers\":[\"mylar 2um\",\"Si 50um\"],\"id\":" + std::to_string(i) + "}\n";
    }
    good.push_back(i % 7 < 3 || i % 7 == 4);
  }
  input += "{\"command\":\"punch\",\"ion\":\"p\",\"layers\":[\"Si 300um\"]}";  // no line end
  good.push_back(true);
  std::ofstream(dir_ / "cases.jsonl") << input;

  EXPECT_EQ(Ravost({"batch", "cases.jsonl", "-j", "4"}), 1);
  const std::string threaded = out_;
  EXPECT_NE(err_.find("of 3001 cases failed"), std::string::npos) << err_;
  EXPECT_EQ(Ravost({"batch", "-j", "1"}, input), 1);
  EXPECT_EQ(out_, threaded);

  const auto lines = OutLines();
  ASSERT_EQ(lines.size(), good.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const json r = json::parse(lines[i]);
    ASSERT_EQ(r["line"].get<std::size_t>(), i + 1);
    ASSERT_EQ(r["ok"].get<bool>(), good[i]) << lines[i];
    if (good[i] && i + 1 < lines.size()) {
      EXPECT_EQ(r["id"].get<std::size_t>(), i);
      EXPECT_EQ(r["rows"][0]["entry"].get<double>(), 60.0 + i);
    }
  }
  EXPECT_NE(lines[5].find("\"error\":\"no material named \\\"mylr\\\"; did you mean"), std::string::npos) << lines[5];
  EXPECT_NE(lines[3].find("-5"), std::string::npos) << lines[3];
  EXPECT_NE(lines[6].find("empty line"), std::string::npos) << lines[6];
  EXPECT_NE(lines[13].find("not JSON"), std::string::npos) << lines[13];
}

// A stack case is read alike however it is written: the plain forms of a large batch and
// those only the full JSON reader takes give the same rows, and a line that is not one
// JSON object is refused as such even where its start reads as a good case.
TEST_F(Cli, BatchReadsACaseAlikeInEveryForm) {
  const std::string layers = "\"layers\":[\"mylar 2um\",\"Si 300um\"]";
  const std::vector<std::string> same = {
      "{\"command\":\"stack\",\"ion\":\"12C\",\"energy\":\"120MeV\"," + layers + ",\"spread\":false}",
      "{\"spread\":false," + layers + ",\"energy\":\"120MeV\",\"ion\":\"12C\",\"command\":\"stack\"}",
      " { \"command\" : \"stack\" , \"ion\" : \"1\\u0032C\" , \"energy\" : \"120 MeV\" , " + layers +
          " , \"spread\" : false } ",
      "{\"command\":\"stack\",\"ion\":\"12C\",\"energy\":120," + layers + ",\"spread\":false}",
      "{\"command\":\"stack\",\"ion\":\"12C\",\"energy\":\"10MeV/u\"," + layers + ",\"spread\":false,\"omega\":250}",
  };
  const std::vector<std::string> notJson = {
      same[0] + "x", same[0] + "}", same[0] + ",", same[0].substr(0, same[0].size() - 1),
      "{\"command\":\"stack\" \"ion\":\"12C\",\"energy\":\"120MeV\"," + layers + ",\"spread\":false}",
      "{\"command\":\"stack\",\"ion\":\"12C\",\"energy\":\"120MeV\"," + layers + ",\"spread\":fals}",
      "{\"command\":\"stack\",\"ion\":\"12C\",\"energy\":\"120MeV\",\"layers\":[\"Si 300um\",],\"spread\":false}",
  };
  std::string input;
  for (const std::string& line : same) input += line + "\n";
  for (const std::string& line : notJson) input += line + "\n";
  EXPECT_EQ(Ravost({"batch", "-j", "1"}, input), 1);
  const auto lines = OutLines();
  ASSERT_EQ(lines.size(), same.size() + notJson.size());
  const json first = json::parse(lines[0]);
  ASSERT_TRUE(first["ok"].get<bool>()) << lines[0];
  EXPECT_EQ(first["rows"].size(), 2u);
  for (std::size_t i = 1; i < same.size(); ++i) {
    const json r = json::parse(lines[i]);
    ASSERT_TRUE(r["ok"].get<bool>()) << same[i] << "\n" << lines[i];
    EXPECT_EQ(r["rows"], first["rows"]) << same[i];
  }
  for (std::size_t i = 0; i < notJson.size(); ++i) {
    const json r = json::parse(lines[same.size() + i]);
    EXPECT_FALSE(r["ok"].get<bool>()) << notJson[i];
    EXPECT_EQ(r["error"].get<std::string>().rfind("not JSON", 0), 0u) << notJson[i] << "\n" << r.dump();
  }
}

// The recipe of docs/batch.md: GNU parallel over blocks, merged in order, numbered as
// one file.
// A batch's omega is a number of eV or a text with its unit, as on the command line.
TEST_F(Cli, BatchOmegaWithOrWithoutItsUnit) {
  const std::string input =
      "{\"command\":\"range\",\"ion\":\"p\",\"material\":\"Si\",\"energy\":\"1MeV\",\"omega\":500}\n"
      "{\"command\":\"range\",\"ion\":\"p\",\"material\":\"Si\",\"energy\":\"1MeV\",\"omega\":\"0.5keV\"}\n"
      "{\"command\":\"range\",\"ion\":\"p\",\"material\":\"Si\",\"energy\":\"1MeV\",\"omega\":\"2MeV/u\"}\n"
      "{\"command\":\"range\",\"ion\":\"p\",\"material\":\"Si\",\"energy\":\"1MeV\"}\n";
  EXPECT_EQ(Ravost({"batch", "-j", "1"}, input), 1);
  const auto lines = OutLines();
  ASSERT_EQ(lines.size(), 4u);
  const json a = json::parse(lines[0]), b = json::parse(lines[1]), usual = json::parse(lines[3]);
  ASSERT_TRUE(a["ok"].get<bool>()) << lines[0];
  EXPECT_EQ(a["rows"], b["rows"]);
  EXPECT_NE(a["rows"][0]["REL"], usual["rows"][0]["REL"]);  // omega 250 eV
  EXPECT_NE(lines[2].find("\"ok\":false"), std::string::npos) << lines[2];
  EXPECT_NE(lines[2].find("2MeV/u"), std::string::npos) << lines[2];
}

TEST_F(Cli, GnuParallelRecipeGivesTheSameResults) {
  if (std::system("command -v parallel > /dev/null") != 0) GTEST_SKIP() << "GNU parallel is not installed";
  std::string input;
  for (int i = 0; i < 2000; ++i)
    input += "{\"command\":\"stack\",\"ion\":\"p\",\"energy\":\"" + std::to_string(5 + i % 50) +
             "MeV\",\"layers\":[\"Si 300um\"]}\n";
  std::ofstream(dir_ / "cases.jsonl") << input;
  ASSERT_EQ(Ravost({"batch", "cases.jsonl"}), 0) << err_;
  const std::string whole = out_;
  ASSERT_EQ(Shell("export -f ravost; parallel --pipe --keep-order -N 300 -j 4 "
                  "'ravost batch -j 1 --first-line {= $_=($job->seq()-1)*300+1 =}' < cases.jsonl"),
            0)
      << err_;
  EXPECT_EQ(out_, whole);
}

TEST_F(Cli, ExitCodesAndOneLineErrors) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string names;  // what the message must name
  };
  const Case cases[] = {
      {{"rnage", "p", "Si", "1MeV"}, 2, "rnage"},
      {{"range", "Xx", "Si", "1MeV"}, 2, "Xx"},
      {{"range", "p", "mylr", "1MeV"}, 2, "mylr"},
      {{"range", "p", "Si", "1mm"}, 2, "1mm"},
      {{"range", "p", "Si", "--energies", "1:0.5:log3"}, 2, "1:0.5:log3"},
      {{"range", "p", "Si"}, 2, "energ"},
      {{"range", "p", "Si", "1MeV", "--frobnicate"}, 2, "--frobnicate"},
      {{"range", "p", "Si", "1MeV", "--format", "xml"}, 2, "xml"},
      {{"stack", "p", "10MeV", "--layer", "Si"}, 2, "Si"},
      {{"incident", "p", "--layer", "Si 1um", "--loss", "1MeV", "--in", "3"}, 2, "--in"},
      {{"range", "p", "Si", "1MeV", "--model", "tabulated"}, 2, "tabulated"},
      // Below the evaluated model's range for ions heavier than argon (2.5 MeV/u).
      {{"range", "U-238", "Pb", "238MeV", "--model", "evaluated"}, 2, "2.5 MeV/u"},
      {{"range", "p", "Si", "20000MeV/u"}, 2, "20000"},
      {{"range", "p", "Si", "1MeV", "-o", "missing/x.csv"}, 1, "missing/x.csv"},
      {{"batch", "no-such-file.jsonl"}, 2, "no-such-file.jsonl"},
      {{"range", "p", "Si", "1MeV", "--format", "tab"}, 2, "tab"},
      {{"range", "p", "Si", "1MeV", "--omega", "250mm"}, 2, "250mm"},
      {{"range", "p", "Si", "1MeV", "--omega", "1MeV/u"}, 2, "1MeV/u"},
      {{"range", "p", "Si", "1MeV", "--omega", "-5"}, 2, "omega"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    EXPECT_EQ(Ravost(c.args), c.status);
    EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
    EXPECT_NE(err_.find(c.names), std::string::npos) << err_;
    EXPECT_EQ(out_, "");
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3);  // in, out, err

  for (const char* command : {"range", "stopping", "table", "stack", "thickness", "incident", "punch", "materials",
                              "batch"}) {
    EXPECT_EQ(Ravost({command, "--help"}), 0) << command;
    EXPECT_NE(out_.find("Example"), std::string::npos) << command;
  }
  // An output file is put in place only when complete; an older one survives a failure.
  std::ofstream(dir_ / "old.csv") << "older";
  EXPECT_EQ(Ravost({"range", "p", "Si", "1MeV", "100000MeV/u", "-o", "old.csv"}), 2);
  EXPECT_EQ(ReadFile(dir_ / "old.csv"), "older");
  EXPECT_EQ(Ravost({"range", "p", "Si", "1MeV", "-o", "old.csv"}), 0);
  EXPECT_TRUE(ReadFile(dir_ / "old.csv").starts_with("# ravost"));
}

}  // namespace
