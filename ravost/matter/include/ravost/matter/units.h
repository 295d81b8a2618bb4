// Quantities with units, as every front end reads them: "600 MeV", "10MeV/u", "2 um",
// "1.2 mg/cm2", "50 mbar", "20 degC". One parser, one set of conversion factors.
//
// Blanks between the number and the unit do not matter ("600 MeV"); energies and
// thicknesses may be 0, never negative. A text must carry its unit: a bare number is an
// error that asks for one (front ends
// that take plain numbers say in their documentation which unit those are in and
// convert them themselves). Errors are ravost::Error naming the text and what was
// expected: unit "mg/cm" is not a thickness unit (use mg/cm2, um, ...).
#pragma once

#include <string_view>

namespace ravost::matter {

// A kinetic energy: total (MeV) or per nucleon (MeV/u).
struct Energy {
  double value = 0;         // MeV, or MeV/u when perNucleon
  bool perNucleon = false;
};

// Units: eV, keV, MeV, GeV, TeV (total); per nucleon with "/u", "/A", "/n", "/nucleon",
// "/amu" or the prefix "A" ("MeV/u", "MeV/A", "AMeV", "keV/u", "AGeV"). Their case does not
// matter ("Mev", "KEV"). Per nucleon means per mass number: total = value * A.
Energy ParseEnergy(std::string_view text);
// The total energy (MeV) and the energy per nucleon (MeV/u) of an ion of mass number a.
double TotalEnergy(const Energy& energy, int massNumber);
double EnergyPerNucleon(const Energy& energy, int massNumber);

// A thickness as given: areal (mg/cm^2), linear (micrometres) or atoms per cm^2.
struct Thickness {
  enum class Kind { Areal, Linear, Atoms };
  Kind kind = Kind::Areal;
  double value = 0;  // mg/cm^2, um or atoms/cm^2 as kind says
};

// Units: ug/cm2 (µg/cm2), mg/cm2, g/cm2 (also with cm^2 or cm²), kg/m2; nm, um (µm, μm, mkm,
// micron), mm, cm, m; atoms/cm2 (at/cm2), which counts every atom of the material.
Thickness ParseThickness(std::string_view text);

// Density in g/cm^3 (> 0); units g/cm3 (g/cm^3, g/cm³, g/cc, g/ml), kg/m3, mg/cm3, g/l.
double ParseDensity(std::string_view text);
// Pressure in Pa (> 0); units Pa, hPa, kPa, MPa, mbar, bar, Torr, mmHg, atm, psi.
double ParsePressure(std::string_view text);
// Temperature in K (> 0 K); units K, degC (°C, ℃, C).
double ParseTemperature(std::string_view text);

// What kind of quantity a text is, from its unit alone (for texts such as
// "isobutane 50mbar 6cm" whose tokens come in any order).
enum class QuantityKind { None, Energy, Thickness, Density, Pressure, Temperature };
QuantityKind KindOf(std::string_view text);

}  // namespace ravost::matter
