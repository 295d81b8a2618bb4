// Materials and layers from text: gases by the ideal gas law, overrides, thicknesses in
// every unit, the same physics for a table material and its formula, and the messages.
#include "ravost/matter/material_text.h"

#include <gtest/gtest.h>

#include <string>

#include "ravost/physics.h"
#include "ravost/physics/error.h"

namespace ravost::matter {
namespace {

constexpr double kR = 8.314462618;      // J/(mol K)
constexpr double kNA = 6.02214076e23;   // 1/mol

TEST(MaterialText, GasDensityByTheIdealGasLaw) {
  // rho = p M / (R T) for isobutane, M from the standard atomic weights.
  const double molarMass = 4 * 12.011 + 10 * 1.008;  // g/mol
  for (const auto& [text, pascal, kelvin] :
       {std::tuple{"isobutane 50 mbar 293 K", 5000.0, 293.0},
        std::tuple{"isobutane 1000mbar 293K", 1e5, 293.0},
        std::tuple{"isobutane 20 Torr 20 degC", 20 * 101325.0 / 760, 293.15}}) {
    SCOPED_TRACE(text);
    const physics::Material m = ParseMaterial(text);
    EXPECT_TRUE(m.gas());
    EXPECT_NEAR(*m.density(), pascal * molarMass / (kR * kelvin) * 1e-6, 1e-15);
  }
  // The table's density at its reference conditions is the default; a temperature alone
  // keeps the reference pressure.
  EXPECT_DOUBLE_EQ(*ParseMaterial("isobutane").density(), 0.00241628);
  EXPECT_NEAR(*ParseMaterial("isobutane 273.15K").density(),
              101325 * molarMass / (kR * 273.15) * 1e-6, 1e-12);
  // A formula with a pressure is a gas; same molar mass, same density.
  const physics::Material formula = ParseMaterial("C4H10 50mbar 293K");
  EXPECT_TRUE(formula.gas());
  EXPECT_DOUBLE_EQ(*formula.density(), *ParseMaterial("isobutane 50mbar 293K").density());
  // Molecular gases of the table use their molecule: N2, not N.
  EXPECT_NEAR(*ParseMaterial("N 1atm 293.15K").density(),
              101325 * 2 * 14.007 / (kR * 293.15) * 1e-6, 1e-12);
  // And so are their isotopes, as formulas: D is D2, [15]N is 15N2; a noble gas is atoms.
  EXPECT_EQ(*ParseMaterial("D 1bar").density(), *ParseMaterial("D2 1bar").density());
  EXPECT_EQ(*ParseMaterial("[15]N 1bar").density(), *ParseMaterial("[15]N2 1bar").density());
  EXPECT_NEAR(*ParseMaterial("[3]He 1bar 293.15K").density(),
              1e5 * 3.01602932197 / (kR * 293.15) * 1e-6, 1e-12);
  // A gas without a formula (air) takes its molar mass from the reference density.
  EXPECT_NEAR(*ParseMaterial("air 500mbar").density(), 0.00120479 * 50000 / 101325, 1e-12);
}

TEST(MaterialText, TableWaterAndFormulaH2OStopAlike) {
  const physics::Material water = ParseMaterial("water");
  const physics::Material h2o = ParseMaterial("H2O");
  EXPECT_FALSE(water.meanExcitationGiven());
  EXPECT_FALSE(h2o.meanExcitationGiven());
  EXPECT_DOUBLE_EQ(water.meanExcitation(), h2o.meanExcitation());
  for (const char* ion : {"p", "a", "12C", "238U"})
    for (double e : {0.5, 10.0, 200.0}) {
      SCOPED_TRACE(std::string(ion) + " " + std::to_string(e));
      const auto a = physics::Stopping(physics::Ion::Parse(ion), water, e);
      const auto b = physics::Stopping(physics::Ion::Parse(ion), h2o, e);
      EXPECT_EQ(a.stopping, b.stopping);
      EXPECT_EQ(a.range, b.range);
      EXPECT_EQ(a.rel, b.rel);
    }
  EXPECT_EQ(water.name(), "water");
  EXPECT_EQ(h2o.name(), "H2O");
  EXPECT_EQ(*water.density(), 1.0);
  EXPECT_FALSE(h2o.density());
  // The table's own I-value travels along for the evaluated model.
  EXPECT_EQ(water.spec().referenceMeanExcitation, 78);
  EXPECT_EQ(water.spec().referenceId, 276);
}

TEST(MaterialText, Overrides) {
  const physics::Ion c12 = physics::Ion::Parse("12C");
  const physics::Material si = ParseMaterial("Si");
  const physics::Material si173 = ParseMaterial("Si I=173eV");
  EXPECT_FALSE(si.meanExcitationGiven());
  EXPECT_TRUE(si173.meanExcitationGiven());
  EXPECT_DOUBLE_EQ(si173.meanExcitation(), 173);
  EXPECT_NE(physics::Stopping(c12, si, 10).stopping, physics::Stopping(c12, si173, 10).stopping);
  EXPECT_DOUBLE_EQ(ParseMaterial("Si I = 0.173 keV").meanExcitation(), 173);
  EXPECT_DOUBLE_EQ(*ParseMaterial("CH2 0.93g/cm3").density(), 0.93);
  EXPECT_DOUBLE_EQ(*ParseMaterial("CD2 1060 kg/m3").density(), 1.06);
  // A state: the model takes the gaseous element I-values.
  const physics::Material vapour = ParseMaterial("H2O gas");
  EXPECT_TRUE(vapour.gas());
  EXPECT_NE(vapour.meanExcitation(), ParseMaterial("H2O").meanExcitation());
  EXPECT_FALSE(ParseMaterial("isobutane solid").gas());
  // The table's reference data belong to its state.
  EXPECT_EQ(ParseMaterial("water solid").spec().referenceId, 276);
  EXPECT_EQ(ParseMaterial("water gas").spec().referenceId, 0);
  EXPECT_FALSE(ParseMaterial("water gas").spec().referenceMeanExcitation);
  // MakeMaterial is the same road with the options as values.
  MaterialOptions options;
  options.pressure = 5000;    // Pa
  options.temperature = 293;  // K
  EXPECT_DOUBLE_EQ(*MakeMaterial("isobutane", options).density(),
                   *ParseMaterial("isobutane 50mbar 293K").density());
}

// Counts beyond single precision (found by fuzzing: the model's I-value came out NaN)
// give the material of the same proportions.
TEST(MaterialText, HugeAndTinyCountsKeepTheirProportions) {
  const physics::Material d = ParseMaterial("D");
  for (const std::string& text :
       {"D" + std::string(44, '8'), "D0." + std::string(50, '0') + "1"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseMaterial(text).meanExcitation(), d.meanExcitation());
    EXPECT_EQ(ParseMaterial(text).aOverZ(), d.aOverZ());
  }
  const physics::Material cd2 = ParseMaterial("CD2");
  const physics::Material big = ParseMaterial("(CD2)" + std::string(40, '9'));
  EXPECT_FLOAT_EQ(big.meanExcitation(), cd2.meanExcitation());
  EXPECT_FLOAT_EQ(big.aOverZ(), cd2.aOverZ());
}

TEST(MaterialText, LayersInEveryThicknessUnit) {
  const struct {
    const char* text;
    double mgCm2;
  } cases[] = {
      {"mylar 2um", 0.1 * 2 * 1.4},
      {"Si 300um", 0.1 * 300 * 2.33},
      {"Au 1 \u00b5m", 0.1 * 19.32},
      {"C 1mg/cm2", 1},
      {"C 20ug/cm2", 0.02},
      {"H2O 1g/cm3 1mm", 100},
      {"stainless steel 1mm", 800},
      {"isobutane 50mbar 293K 6cm", 0.1 * 6e4 * 5000 * 58.124 / (kR * 293) * 1e-6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_NEAR(ParseLayer(c.text).thickness, c.mgCm2, 1e-12 * c.mgCm2);
  }
  // Atoms per cm^2 count every atom: 1e18 atoms of LiF are 5e17 Li and 5e17 F.
  const double lif = (6.015122887 + 18.998403162) / 2;
  EXPECT_NEAR(ParseLayer("[6]LiF 1e18 atoms/cm2").thickness, 1e18 * lif / kNA * 1e3, 1e-12);
  EXPECT_NEAR(ParseLayer("Au 1e18atoms/cm2").thickness, 1e18 * 196.96657 / kNA * 1e3, 1e-12);
  const physics::Layer layer = ParseLayer("mylar 2um");
  EXPECT_EQ(layer.material.name(), "mylar");
}

template <auto Parse>
std::string Message(const char* text) {
  try {
    Parse(text);
  } catch (const Error& e) {
    return e.what();
  }
  return "(no error)";
}
constexpr auto MaterialMessage = Message<ParseMaterial>;
constexpr auto LayerMessage = Message<ParseLayer>;

TEST(MaterialText, ErrorsNameTheBadToken) {
  const struct {
    std::string (*parse)(const char*);
    const char* text;
    const char* message;
  } cases[] = {
      {MaterialMessage, "mylr", "no material named \"mylr\"; did you mean \"mylar\"?"},
      {MaterialMessage, "C2Xx4", "unknown element \"Xx\" at position 3 of \"C2Xx4\""},
      {MaterialMessage, "Kaptn",
       "unknown element \"Ka\" at position 1 of \"Kaptn\"; no material of that name either (did "
       "you mean \"kapton\"?)"},
      {MaterialMessage, "h2o",
       "no material named \"h2o\"; as a formula it is written with capitals: \"H2O\""},
      // A formula alias in another case is that material, not the formula in capitals.
      {MaterialMessage, "si", "no material named \"si\"; did you mean \"Si\"?"},
      {MaterialMessage, "csi", "no material named \"csi\"; did you mean \"CsI\"?"},
      {MaterialMessage, "au", "no material named \"au\"; did you mean \"Au\"?"},
      {MaterialMessage, "qqqq",
       "no material named \"qqqq\" (nor is it a formula: element symbols begin with a capital)"},
      {MaterialMessage, "",
       "no material given: expected a name (water, mylar, Si, ...) or a formula (H2O, C4H10, "
       "...)"},
      {LayerMessage, "C 1mg/cm", "unit \"mg/cm\" is not a thickness unit (use mg/cm2, um, ...)"},
      // A unit a letter away from one names that one's kind; one unlike all the context's.
      {LayerMessage, "isobutane 68 degF 6cm",
       "unit \"degF\" is not a temperature unit (use K or degC)"},
      {LayerMessage, "Si 1ft", "unit \"ft\" is not a thickness unit (use mg/cm2, um, ...)"},
      {LayerMessage, "Si 50mbr", "unit \"mbr\" is not a pressure unit (use mbar, Pa, Torr, atm, "
                                 "...)"},
      {LayerMessage, "H2O 2um",
       "a thickness in um needs the density of \"H2O\": give one (e.g. \"H2O 1g/cm3\", the "
       "density of the table's \"water\") or the thickness in mg/cm2"},
      {LayerMessage, "[6]LiF 1um",
       "a thickness in um needs the density of \"[6]LiF\": give one (e.g. \"[6]LiF 2.541g/cm3\", "
       "the table's \"LiF\" (2.635 g/cm3) with the masses of these isotopes) or the thickness in "
       "mg/cm2"},
      {LayerMessage, "mylar", "no thickness in \"mylar\": add one, e.g. \"mylar 2um\" or \"mylar "
                              "1.2mg/cm2\""},
      {LayerMessage, "mylar 2um 3um", "two thicknesses in \"mylar 2um 3um\" (\"3um\" is the "
                                      "second)"},
      {MaterialMessage, "mylar 2um",
       "a thickness (\"2um\") belongs to a layer, not to the material \"mylar\""},
      {MaterialMessage, "Si 50mbar",
       "a pressure or temperature is for a gas, and \"Si\" is solid (add \"gas\" to take it as "
       "one)"},
      {MaterialMessage, "isobutane 50mbar 1g/cm3",
       "both a density and a pressure or temperature for \"isobutane\": give one or the other"},
      {MaterialMessage, "water 50",
       "\"50\" after \"water\" has no unit: give a density (1.2g/cm3), a pressure (50mbar) or a "
       "temperature (293K) with its unit"},
      {MaterialMessage, "water wet",
       "unexpected \"wet\" after \"water\": expected a density (1.2g/cm3), a pressure (50mbar), a "
       "temperature (293K), a mean excitation energy (I=75eV) or a state (gas, liquid, solid)"},
      {MaterialMessage, "water I=75",
       "\"I=75\" has no unit: write the mean excitation energy with one, e.g. I=75eV"},
      {MaterialMessage, "water 10MeV",
       "an energy (\"10MeV\") has no place after \"water\"; a mean excitation energy is written "
       "I=75eV"},
      {MaterialMessage, "water 50mbr",
       "unit \"mbr\" is not a pressure unit (use mbar, Pa, Torr, atm, ...)"},
      {MaterialMessage, "water gas solid", "two states in \"water gas solid\" (\"solid\" is the "
                                           "second)"},
      {MaterialMessage, "Si I=1eV",
       "material \"Si\": the mean excitation energy 1 eV is outside 3..100000 eV"},
      {MaterialMessage, "Sg",
       "Sg (Z = 106) in \"Sg\" lies beyond the elements the stopping model knows (Z up to 105)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.parse(c.text), c.message);
  }
}

}  // namespace
}  // namespace ravost::matter
