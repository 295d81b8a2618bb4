// Materials and layers from text, the one parser every front end uses:
//
//   "mylar"                      a material of the table
//   "H2O", "[6]LiF", "CD2"       a formula (density needed for linear thicknesses)
//   "isobutane 50mbar 293K"      a gas at a pressure and temperature (ideal gas law)
//   "CH2 0.93g/cm3"              a density
//   "Si I=173eV"                 a mean excitation energy for the model instead of its own
//   "H2O gas"                    a state (gas, liquid, solid) other than the table's
//   "mylar 2um", "Si 300um", "isobutane 50mbar 6cm", "C 1mg/cm2"   layers
//
// Tokens after the name are told apart by their units, in any order; "50 mbar" and
// "I = 173 eV" may have blanks. The name is looked up in the table first (table.h), then
// read as a formula (formula.h); a name of several words is the table's with '_'
// ("stainless steel"). A pressure or temperature makes a formula a gas; a table material
// that is not a gas needs "gas" with them. Errors are ravost::Error naming the token:
// no material named "mylr"; did you mean "mylar"?
#pragma once

#include <optional>
#include <string_view>

#include "ravost/matter/units.h"
#include "ravost/physics/material.h"
#include "ravost/physics/stack.h"

namespace ravost::matter {

struct MaterialOptions {
  std::optional<double> density;         // g/cm^3, replaces the table's or the gas law's
  std::optional<double> pressure;        // Pa (gases: density by the ideal gas law)
  std::optional<double> temperature;     // K (gases; default 293.15 K)
  std::optional<double> meanExcitation;  // eV, for the model instead of its own
  std::optional<physics::Phase> phase;   // replaces the table's state (formulas: solid)
};

// A material by name (the table) or formula, with options. Named by the table's short name
// or by the formula as given. Table materials carry the table's I-value and NIST number
// as reference data (MaterialSpec::referenceMeanExcitation, referenceId), dropped when a
// state option turns a gas into a condensed material or back; the model's own I-value
// stays the default. Gases with a pressure or temperature: rho = p M / (R T), M the
// molar mass of the formula or molecule, the missing one of p and T from the table's
// reference conditions (293.15 K, 101325 Pa).
physics::Material MakeMaterial(std::string_view nameOrFormula, const MaterialOptions& options = {});

// A material from text: the name or formula, then option tokens.
physics::Material ParseMaterial(std::string_view text);

// A layer from text: as ParseMaterial plus exactly one thickness token.
physics::Layer ParseLayer(std::string_view text);
// The options of a material or layer text as the two above read them, for a front end that
// says where a number came from (a density typed or from the gas law, or the table's).
MaterialOptions TextOptions(std::string_view text);
// The areal thickness (mg/cm^2) of `thickness` in `material`: linear thicknesses need its
// density, atoms/cm^2 (every atom counted) the mean mass of its atoms.
double ArealThickness(const Thickness& thickness, const physics::Material& material);

}  // namespace ravost::matter
