// Quantities with units: every conversion factor, and the messages for bad input.
#include "ravost/matter/units.h"

#include <gtest/gtest.h>

#include <string>

#include "ravost/physics/error.h"

namespace ravost::matter {
namespace {

struct Conversion {
  const char* text;
  QuantityKind kind;
  double expected;  // MeV (or MeV/u), mg/cm^2, um, atoms/cm^2, g/cm^3, Pa, K
  int variant;      // energy: 1 per nucleon; thickness: 0 areal, 1 linear, 2 atoms
};

double Value(const Conversion& c, int& variant) {
  switch (c.kind) {
    case QuantityKind::Energy: {
      const Energy e = ParseEnergy(c.text);
      variant = e.perNucleon ? 1 : 0;
      return e.value;
    }
    case QuantityKind::Thickness: {
      const Thickness t = ParseThickness(c.text);
      variant = static_cast<int>(t.kind);
      return t.value;
    }
    case QuantityKind::Density: return ParseDensity(c.text);
    case QuantityKind::Pressure: return ParsePressure(c.text);
    case QuantityKind::Temperature: return ParseTemperature(c.text);
    case QuantityKind::None: break;
  }
  return 0;
}

TEST(Units, EveryConversion) {
  using K = QuantityKind;
  static_assert(static_cast<int>(Thickness::Kind::Areal) == 0 &&
                static_cast<int>(Thickness::Kind::Linear) == 1 &&
                static_cast<int>(Thickness::Kind::Atoms) == 2);
  const Conversion cases[] = {
      // energies, MeV total or MeV per nucleon
      {"600 MeV", K::Energy, 600, 0},
      {"2.5e3keV", K::Energy, 2.5, 0},
      {"5eV", K::Energy, 5e-6, 0},
      {"1e3eV", K::Energy, 1e-3, 0},
      {"1.2GeV", K::Energy, 1200, 0},
      {"1TeV", K::Energy, 1e6, 0},
      {"10MeV/u", K::Energy, 10, 1},
      {"10 MeV/A", K::Energy, 10, 1},
      {"10AMeV", K::Energy, 10, 1},
      {"1AGeV", K::Energy, 1000, 1},
      {"500keV/u", K::Energy, 0.5, 1},
      {"20 MeV/nucleon", K::Energy, 20, 1},
      {"3Mev", K::Energy, 3, 0},  // case of the eV family does not matter
      {"0MeV", K::Energy, 0, 0},
      // thicknesses
      {"1.2 mg/cm2", K::Thickness, 1.2, 0},
      {"1.2mg/cm^2", K::Thickness, 1.2, 0},
      {"1.2mg/cm\u00b2", K::Thickness, 1.2, 0},
      {"300ug/cm2", K::Thickness, 0.3, 0},
      {"300\u00b5g/cm2", K::Thickness, 0.3, 0},
      {"0.5g/cm2", K::Thickness, 500, 0},
      {"2kg/m2", K::Thickness, 200, 0},
      {"2um", K::Thickness, 2, 1},
      {"2 \u00b5m", K::Thickness, 2, 1},
      {"2\u03bcm", K::Thickness, 2, 1},
      {"2mkm", K::Thickness, 2, 1},
      {"50nm", K::Thickness, 0.05, 1},
      {"1.5mm", K::Thickness, 1500, 1},
      {"6cm", K::Thickness, 6e4, 1},
      {"0.1m", K::Thickness, 1e5, 1},
      {"1e18atoms/cm2", K::Thickness, 1e18, 2},
      {"0um", K::Thickness, 0, 1},
      // densities, g/cm^3
      {"1.2g/cm3", K::Density, 1.2, 0},
      {"2.7 g/cc", K::Density, 2.7, 0},
      {"2.7 g/cm\u00b3", K::Density, 2.7, 0},
      {"1.2 kg/m3", K::Density, 1.2e-3, 0},
      {"1.2 g/L", K::Density, 1.2e-3, 0},
      {"5mg/cm3", K::Density, 5e-3, 0},
      // pressures, Pa
      {"50 mbar", K::Pressure, 5000, 0},
      {"1bar", K::Pressure, 1e5, 0},
      {"2hPa", K::Pressure, 200, 0},
      {"3kPa", K::Pressure, 3000, 0},
      {"100Pa", K::Pressure, 100, 0},
      {"760Torr", K::Pressure, 101325, 0},
      {"760 mmHg", K::Pressure, 760 * 133.322387415, 0},
      {"1atm", K::Pressure, 101325, 0},
      {"0.1MPa", K::Pressure, 1e5, 0},
      {"1psi", K::Pressure, 6894.757293168, 0},
      // temperatures, K
      {"293 K", K::Temperature, 293, 0},
      {"20degC", K::Temperature, 293.15, 0},
      {"20 \u00b0C", K::Temperature, 293.15, 0},
      {"-20C", K::Temperature, 253.15, 0},
  };
  for (const Conversion& c : cases) {
    SCOPED_TRACE(c.text);
    int variant = 0;
    EXPECT_NEAR(Value(c, variant), c.expected, 1e-12 * std::abs(c.expected));
    EXPECT_EQ(variant, c.variant);
    EXPECT_EQ(KindOf(c.text), c.kind);
  }
  // Through a unit below the base a decimal value comes out correctly rounded, as the
  // provenance shows it (940 * 1e-3 would be 0.9400000000000001).
  EXPECT_EQ(ParseDensity("940 kg/m3"), 0.94);
  EXPECT_EQ(ParseEnergy("2.5keV").value, 0.0025);
  EXPECT_EQ(ParseThickness("7nm").value, 0.007);
}

TEST(Units, TotalAndPerNucleon) {
  EXPECT_DOUBLE_EQ(TotalEnergy(ParseEnergy("10MeV/u"), 12), 120);
  EXPECT_DOUBLE_EQ(TotalEnergy(ParseEnergy("120MeV"), 12), 120);
  EXPECT_DOUBLE_EQ(EnergyPerNucleon(ParseEnergy("120MeV"), 12), 10);
  EXPECT_DOUBLE_EQ(EnergyPerNucleon(ParseEnergy("10AMeV"), 12), 10);
  EXPECT_THROW(TotalEnergy(ParseEnergy("1MeV/u"), 0), Error);
  // A per-nucleon energy that is finite alone but not times the nucleons is refused by
  // name, not passed on as infinity (found by fuzzing).
  try {
    TotalEnergy(ParseEnergy("6E306mev/amu"), 238);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "the energy 6e+306 MeV/u times the mass number 238 is beyond double precision");
  }
  EXPECT_DOUBLE_EQ(TotalEnergy(ParseEnergy("6E306mev/amu"), 1), 6e306);
}

TEST(Units, KindOfNonQuantities) {
  for (const char* text : {"", "50", "mbar", "mylar", "2xyz", "I=75eV"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(KindOf(text), QuantityKind::None);
  }
}

std::string Message(double (*parse)(std::string_view), const char* text) {
  try {
    parse(text);
  } catch (const Error& e) {
    return e.what();
  }
  return "(no error)";
}

double Thick(std::string_view t) { return ParseThickness(t).value; }
double Energ(std::string_view t) { return ParseEnergy(t).value; }

TEST(Units, ErrorsNameTheTokenAndWhatWasExpected) {
  struct Case {
    double (*parse)(std::string_view);
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {Thick, "1mg/cm", "unit \"mg/cm\" is not a thickness unit (use mg/cm2, um, ...)"},
      {Thick, "50mbar",
       "unit \"mbar\" is a pressure unit, not a thickness unit (use mg/cm2, um, ...)"},
      {Thick, "2", "\"2\" has no unit: give the thickness with its unit (use mg/cm2, um, ...)"},
      {Energ, "600", "\"600\" has no unit: give the energy with its unit (use MeV, MeV/u, keV, "
                     "AMeV, ...)"},
      {Energ, "5 MeV MeV", "unit \"MeV MeV\" is not an energy unit (use MeV, MeV/u, keV, AMeV, "
                           "...)"},
      {Energ, "MeV", "\"MeV\" is not an energy: expected a number with its unit, e.g. 10MeV/u"},
      {Energ, "", "no energy given: expected a number with its unit, e.g. 10MeV/u"},
      {Energ, "-5MeV", "\"-5MeV\": an energy cannot be negative"},
      {Energ, "1e999MeV", "\"1e999MeV\": the number 1e999 is out of range"},
      {Energ, "1e308TeV", "\"1e308TeV\": the number is out of range"},
      {ParseDensity, "0g/cm3", "\"0g/cm3\": a density must be positive"},
      {ParseDensity, "1.2g/cm", "unit \"g/cm\" is not a density unit (use g/cm3, kg/m3, ...)"},
      {ParsePressure, "50mbr", "unit \"mbr\" is not a pressure unit (use mbar, Pa, Torr, atm, "
                               "...)"},
      {ParseTemperature, "-300degC", "\"-300degC\" is at or below absolute zero (0 K)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Message(c.parse, c.text), c.message);
  }
}

}  // namespace
}  // namespace ravost::matter
