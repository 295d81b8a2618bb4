// The table of common materials: the NIST compositions and densities (elements,
// compounds, plastics, gases, tissues, detector materials) with the short names people
// use ("water", "air", "mylar", "kapton", "CH2", "CsI", "P10", "isobutane", "Si", "Au"),
// and a few detector gases and foils of our own (isobutane, P10, CF4, havar).
//
//   const TableMaterial* m = FindMaterial("mylar");        // or "G4_MYLAR", "Mylar"
//   m->density;                                             // 1.4 g/cm^3
//   for (const TableMaterial& t : Materials())              // the listing
//     print(t.shortName, CompositionText(t), t.density, PhaseName(t.phase));
//   SearchMaterials("iodide");                              // CsI, NaI, ...
//   SuggestMaterials("mylr");                               // {"mylar"}
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ravost/physics/material.h"

namespace ravost::matter {

struct TableMaterial {
  std::string_view name;      // the table's name, e.g. "G4_MYLAR" (ours: "isobutane")
  std::string_view shortName; // what outputs call it, e.g. "mylar", "Si", "CsI"
  // Further names it is found by, without regard to case ('-', '_' and ' ' alike).
  std::span<const std::string_view> aliases;
  // Formulas it is found by, exactly as written ("CsI", "CH2", an element's symbol).
  std::span<const std::string_view> formulaAliases;
  std::string_view formula;   // chemical formula where there is one (a gas: its molecule,
                              // "N2"), else empty
  double density = 0;         // g/cm^3 at the reference conditions
  double meanExcitation = 0;  // eV, the table's I-value (0 where it gives none)
  physics::Phase phase = physics::Phase::Solid;
  // Gases: the conditions of `density` (293.15 K and 101325 Pa unless said otherwise).
  double temperature = 293.15;  // K
  double pressure = 101325;     // Pa
  int referenceId = 0;          // NIST/ICRU material number, 0 where unknown
  physics::Basis basis = physics::Basis::Atoms;
  // Atomic masses are the standard atomic weights (u).
  std::span<const physics::Component> components;
  // g/mol of a gas without a formula, from its density at the reference conditions by the
  // ideal gas law; 0 otherwise (MolarMass() gives every material's).
  double molarMass = 0;
  // Where the numbers come from: data::MaterialsSource() for the NIST rows, else ours.
  std::string_view source;
};

std::span<const TableMaterial> Materials();

// g/mol: of the formula (for a gas, of its molecule), read when asked; for a gas without a
// formula, `molarMass`; 0 otherwise.
double MolarMass(const TableMaterial& material);

// By its name, short name or an alias, case-insensitively, or by a formula alias spelt
// exactly; nullptr when none.
const TableMaterial* FindMaterial(std::string_view name);
// Every material whose name, short name, alias or formula contains `part`
// (case-insensitive), in table order; every material for an empty `part`.
std::vector<const TableMaterial*> SearchMaterials(std::string_view part);
// The nearest names to a text that is none (for "did you mean" in messages), nearest
// first: names a letter or two away, or that begin with the text. Empty when nothing is
// close.
std::vector<std::string_view> SuggestMaterials(std::string_view text, std::size_t count = 3);

// The same as the end of a message: "did you mean "mylar"?", "did you mean "a" or "b"?";
// empty when nothing is close.
std::string DidYouMean(std::string_view text);

// For listings: the formula, or the composition by mass ("H 10.1%, C 77.6%, ...").
std::string CompositionText(const TableMaterial& material);
// "solid", "liquid", "gas".
std::string_view PhaseName(physics::Phase phase);

}  // namespace ravost::matter
