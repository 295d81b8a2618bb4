// Setups: the file format, starting the main screen from one, F2 writing one, and the
// F1 help panel that leaves the screen as it found it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "harness.h"
#include "ravost/setup.h"
#include "ravost/shell.h"

namespace ravost::test {
namespace {

// The menu bar is left out of comparisons: which items the highlight passed over
// shows in their text colour.
constexpr int kAboveMenuBar = 440;

bool SamePixels(const Session& a, const Session& b, int y1, int y2, int x1 = 0, int x2 = 639) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) {
        ADD_FAILURE() << "first difference at (" << x << ", " << y << ")";
        return false;
      }
  return true;
}

TEST(SetupFile, LayerTextsObjectsAndUnits) {
  const ravost::Setup s = ParseSetup(R"({
    "ion": "12C", "energy": "10 MeV/u", "omega": "0.5 keV", "units": "mg/cm2",
    "layers": ["Si 300um",
               {"material": "N2 gas", "thickness": "1 mg/cm2"},
               {"elements": [[2, 1, 1.008], [1, 8, 16]], "density": "1 g/cm3", "thickness": 100}],
    "order": [3, 1]})");
  EXPECT_EQ(s.zIon, 6);
  EXPECT_EQ(s.aIon, 12);
  EXPECT_EQ(s.eInput, 120.0f);
  EXPECT_EQ(s.omega, 500.0f);
  ASSERT_EQ(s.materialCount, 3);
  EXPECT_EQ(s.materials[1].elementCount, 1);
  EXPECT_EQ(s.materials[1].elements[1].z, 14);
  EXPECT_FALSE(s.materials[1].gaseous);
  EXPECT_EQ(s.materials[1].density, 2.33f);  // the table's density
  EXPECT_EQ(s.thickness[1], static_cast<float>(0.1 * 300 * 2.33));
  EXPECT_TRUE(s.materials[2].gaseous);
  EXPECT_EQ(s.materials[2].density, 1.31f);  // none of its own: the dialog's
  EXPECT_EQ(s.thickness[2], 1.0f);
  EXPECT_EQ(s.materials[3].elements[2].a, 16.0f);
  EXPECT_EQ(s.materials[3].density, 1.0f);
  EXPECT_EQ(s.thickness[3], 100.0f);
  EXPECT_EQ(s.order[1], 3);
  EXPECT_EQ(s.order[2], 1);
  EXPECT_EQ(s.order[3], 0);  // positions left out are empty

  // In micrometres a linear thickness is kept as given, an areal one converted.
  const ravost::Setup um = ParseSetup(R"({"units": "um", "layers": ["Si 300um", "H2O 1g/cm3 100mg/cm2"]})");
  EXPECT_EQ(um.thickness[1], 300.0f);
  EXPECT_EQ(um.thickness[2], 1000.0f);
  EXPECT_EQ(um.order[2], 2);  // no order: 1..N
  // Nothing given: the program's start values.
  EXPECT_EQ(ParseSetup("{}"), ravost::Setup());
}

struct BadSetup {
  const char* json;
  const char* message;  // a part of the message
};

TEST(SetupFile, MalformedSetupsNameTheFieldAndTheProblem) {
  const BadSetup cases[] = {
      {"[1]", "not a JSON object"},
      {R"({"ion": "12C",)", "not JSON"},
      {R"({"layer": []})", "\"layer\": unknown field"},
      {R"({"ion": "Xx12"})", "\"ion\": "},
      {R"({"ion": {"z": 0, "a": 4}})", "\"ion.z\": 0 is not a whole number from 1 to 105"},
      {R"({"ion": {"z": 2}})", "\"ion\": needs both"},
      {R"({"energy": -5})", "\"energy\": -5 MeV is not an energy of 0 or more"},
      {R"({"energy": "5 mg"})", "\"energy\": unit"},
      {R"({"ion": "p", "energy": "1 TeV/u"})", "\"energy\": 1000000 MeV is above"},
      {R"({"omega": 0})", "\"omega\": 0 eV is not an energy above 0"},
      {R"({"units": "cm"})", "\"units\": expected \"mg/cm2\" or \"um\""},
      {R"({"layers": ["mylr 2um"]})", "\"layers[1]\": no material named \"mylr\"; did you mean \"mylar\"?"},
      {R"({"layers": ["Si"]})", "\"layers[1]\": no thickness"},
      {R"({"layers": ["H2O 2um"]})", "\"layers[1]\": a thickness in um needs the density"},
      {R"({"layers": ["Si I=173eV 1um"]})", "\"layers[1]\": a mean excitation energy of its own"},
      {R"({"layers": ["tissue_soft_icrp 1um"]})", "elements; a material here has at most 5"},
      {R"({"layers": [{"material": "Si", "elements": [[1, 14, 28]]}]})", "\"layers[1]\": needs either"},
      {R"({"layers": [{"elements": [[1, 0, 12]]}]})", "\"layers[1].elements[1] Z\": 0 is not a whole number"},
      {R"({"layers": [{"elements": [[1, 6, 0.5]]}]})", "\"layers[1].elements[1]\": needs a proportion"},
      {R"({"layers": [{"elements": [[1, 6, 12]], "density": -1}]})", "\"layers[1].density\": -1 g/cm3"},
      {R"({"layers": [{"elements": [[1, 6, 12]], "thickness": "3 mg/cm"}]})", "\"layers[1].thickness\": unit"},
      {R"({"layers": [{"elements": [[1, 6, 12]], "thickness": 1e39}]})", "does not fit single precision"},
      {R"({"layers": ["Si 1um", "Si 1um", "Si 1um", "Si 1um", "Si 1um", "Si 1um"]})", "6 layers; the program holds at most 5"},
      {R"({"layers": ["Si 1um"], "order": [2]})", "\"order[1]\": 2 is not a whole number from 0 to 1"},
      {R"({"layers": ["Si 1um"], "order": [1, 1]})", "\"order\": 2 positions for 1 materials"},
  };
  for (const BadSetup& c : cases) {
    SCOPED_TRACE(c.json);
    try {
      ParseSetup(c.json);
      ADD_FAILURE() << "accepted";
    } catch (const SetupError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(SetupFile, UnreadableFileNamesThePath) {
  const std::string missing = ::testing::TempDir() + "/no-such-setup.json";
  try {
    ReadSetupFile(missing);
    ADD_FAILURE() << "read";
  } catch (const SetupError& e) {
    EXPECT_EQ(std::string(e.what()), missing + ": cannot read: No such file or directory");
  }
  const std::string bad = ::testing::TempDir() + "/bad-setup.json";
  std::ofstream(bad) << R"({"omega": "fast"})";
  try {
    ReadSetupFile(bad);
    ADD_FAILURE() << "read";
  } catch (const SetupError& e) {
    EXPECT_EQ(std::string(e.what()).rfind(bad + ": \"omega\": ", 0), 0u) << e.what();
  }
  std::filesystem::remove(bad);
}

// Three materials defined in the dialogs (one a gas), densities, thicknesses, an order
// with an empty position, the micrometre unit; then F2.
Script DialogSetup() {
  return Script()
      .Line("3")
      .Then(Water())
      .Then(Define({"2 7 14"}, "y"))
      .Then(Define({"1 13 26.98"}))
      .Ctrl('S').Line("1").Line("0.00125").Line("2.7")
      .Then(MenuFrom0(3)).Line("100").Line("2").Line("50")
      .Right().Enter().Type("3 1").Enter()
      .Alt('M')
      .Ext(pc::FunctionScanCode(2)).Line("a.json");
}

// A setup written with F2 and started from gives the same main screen and the same
// traverse as the dialogs that made it.
TEST(SetupFile, WrittenWithF2StartsTheSameMainScreenAndTraverse) {
  Session typed;
  typed.Start(DialogSetup().Left(2).Enter());  // then Travers
  ASSERT_EQ(typed.files.files.count("a.json"), 1u);
  const ravost::Setup saved = ParseSetup(typed.files.files["a.json"]);
  ravost::Setup expected = SetupOf(typed.state);
  expected.eInput = 50;  // before the traverse
  EXPECT_EQ(saved, expected);
  EXPECT_TRUE(saved.unitsMicrometre);
  EXPECT_EQ(saved.order[3], 0);

  Session loaded;
  loaded.setup = saved;
  loaded.Start(MenuFrom0(2));
  EXPECT_EQ(loaded.state.eInput, typed.state.eInput);
  EXPECT_GT(typed.state.eInput, 0.0f);
  EXPECT_LT(typed.state.eInput, 50.0f);
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(loaded.state.materials[i].label, typed.state.materials[i].label);
    EXPECT_EQ(loaded.state.materials[i].meanExcitation, typed.state.materials[i].meanExcitation);
    EXPECT_EQ(loaded.state.absorber.thickness[i], typed.state.absorber.thickness[i]);
  }
  EXPECT_EQ(loaded.state.absorber.unitsLabel, "[  mkm   ]");
  // The material list and thickness table, the traverse band and the arrangement line;
  // panel 2 shows the same energy row too.
  EXPECT_TRUE(SamePixels(typed, loaded, 0, kAboveMenuBar));
  EXPECT_GT(loaded.Count(0, 144, 639, 430, 2), 0);  // the bars of the traverse

  // The setup in force as the main screen last waited: the energy behind the stack.
  ASSERT_TRUE(loaded.inForce.has_value());
  EXPECT_EQ(loaded.inForce->eInput, loaded.state.eInput);
  // Written again from the loaded session, the file is the same text.
  EXPECT_EQ(SetupJson(saved), typed.files.files["a.json"]);
}

TEST(SetupFile, F2WithAnEmptyLineWritesTheDefaultName) {
  Session s;
  s.Start(Script().Line("1").Then(Water()).Ext(pc::FunctionScanCode(2)).Enter());
  ASSERT_EQ(s.files.files.count(std::string(kDefaultSetupName)), 1u);
  EXPECT_EQ(ParseSetup(s.files.files[std::string(kDefaultSetupName)]), SetupOf(s.state));
  // Back on the main screen: panel 2 shows the energy row.
  EXPECT_EQ(s.Console(56, 7, 15), "Einput :  50.00");
}

// The table writer's answers: a name that cannot be created, a write that fails (held
// until a key, which does not count as the main screen's Enter).
TEST(SetupFile, F2FileErrors) {
  Session refused;
  refused.files.refuse = {"x"};
  refused.Start(Script().Line("0").Ext(pc::FunctionScanCode(2)).Line("x"));
  EXPECT_TRUE(refused.files.files.empty());
  const auto tones = refused.Tones();
  EXPECT_NE(std::find(tones.begin(), tones.end(), std::pair<int, int>{500, 1000}), tones.end());

  Session full;
  full.files.diskFull = true;
  full.Start(Script().Line("0").Ext(pc::FunctionScanCode(2)).Line("y"));
  EXPECT_EQ(full.Console(56, 4, 17), "Writing ERROR !!!");
  Session closed;
  closed.files.diskFull = true;
  closed.Start(Script().Line("0").Ext(pc::FunctionScanCode(2)).Line("y").Enter());
  EXPECT_EQ(closed.Console(56, 4, 17), std::string(17, ' '));
  EXPECT_TRUE(closed.Find("Zion Aion:", 15).empty());  // the Enter did not run "Ion"
  EXPECT_EQ(closed.Console(56, 7, 15), "Einput :  50.00");
}

TEST(HelpPanel, ShowsKeysUnitsAndFolderThenGivesTheScreenBack) {
  const Script start = Script().Line("1").Then(Water()).Then(MenuFrom0(3)).Line("100").Left().Enter();
  Session open;
  open.Start(Script(start).Ext(pc::FunctionScanCode(1)));
  EXPECT_EQ(open.Console(3, 1, 13), " RAVOST keys ");
  EXPECT_EQ(open.Console(3, 2, 16), "Left Right (K M)");
  std::string all;
  for (int row = 2; row <= 23; ++row) all += open.Console(1, row, 80) + "\n";
  for (const char* text : {"Omega ev", "Alt+X (-)", "F2", "ravost-setup.json", "thickness mg/cm^2",
                           "omega 250 eV", "the ion He-4 at 32.00 MeV", "are written to /memory", "He-4.tab"}) {
    EXPECT_NE(all.find(text), std::string::npos) << text;
  }

  Session plain;
  plain.Start(start);
  const pc::CellGrid before = plain.machine().Cells();
  // Any key closes it, an extended one whole; the plain ";" (F1's code) opens nothing.
  for (const Script& keys : {Script().Ext(pc::FunctionScanCode(1)).Type("x"),
                             Script().Ext(pc::FunctionScanCode(1)).Right(),
                             Script().Ext(pc::FunctionScanCode(1)).Esc(),
                             Script().Type(";<")}) {
    Session shown;
    shown.Start(Script(start).Then(keys));
    EXPECT_EQ(shown.Picture(), plain.Picture());
    EXPECT_EQ(shown.machine().Cells().ToText(), before.ToText());
    EXPECT_EQ(shown.state.menuIndex, plain.state.menuIndex);
    EXPECT_TRUE(shown.files.files.empty());
  }
  // After the help the dialogs draw as they would have without it.
  Session after, without;
  after.Start(Script(start).Ext(pc::FunctionScanCode(1)).Type("x").Then(MenuFrom0(1)).Line("20"));
  without.Start(Script(start).Then(MenuFrom0(1)).Line("20"));
  EXPECT_EQ(after.Picture(), without.Picture());
  EXPECT_EQ(after.machine().Cells().ToText(), without.machine().Cells().ToText());
}

}  // namespace
}  // namespace ravost::test
