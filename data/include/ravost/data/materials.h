// The material table, embedded at build time: the NIST compositions and densities of
// data/reference/nist-materials.csv (as built into Geant4), the materials of our own in
// data/materials/added.csv, and the names people use for them from
// data/materials/names.csv. Raw records; the matter layer (ravost/matter/table.h) is the
// interface the programs use.
#pragma once

#include <span>
#include <string_view>

namespace ravost::data {

enum class MaterialState { Solid, Liquid, Gas };
enum class MaterialBasis { Atoms, MassFraction };

struct MaterialElement {
  int z = 0;
  double amount = 0;  // relative number of atoms or mass fraction, as the basis says
};

struct MaterialRecord {
  std::string_view name;       // the table's name: "G4_WATER", or ours: "isobutane"
  std::string_view shortName;  // "water", "Si", "CsI"
  // Names found without regard to case ('-', '_' and ' ' alike), the short name among
  // them unless it is a formula alias.
  std::span<const std::string_view> aliases;
  // Formulas found exactly as written ("CsI", "CH2"; an element's symbol).
  std::span<const std::string_view> formulaAliases;
  std::string_view formula;  // shown, and the molecule of a gas ("N2"); may be empty
  double density = 0;        // g/cm^3 at the reference conditions
  double meanExcitation = 0; // eV, the table's I-value; 0 where it gives none
  MaterialState state = MaterialState::Solid;
  double temperature = 293.15;  // K, the reference conditions of a gas's density
  double pressure = 101325;     // Pa
  int referenceId = 0;          // NIST/ICRU material number; 0 where not known
  MaterialBasis basis = MaterialBasis::Atoms;
  std::span<const MaterialElement> elements;
  std::string_view source;  // empty for the NIST rows (MaterialsSource()); ours say theirs
};

// Every material, NIST rows first in their order, then ours.
std::span<const MaterialRecord> MaterialRecords();

// A name by which a material is found and the material's position in MaterialRecords().
struct MaterialKey {
  std::string_view key;
  std::size_t index = 0;
};
// Every name, short name and alias in the look-up form (lower case, '-' and ' ' read as
// '_'), and every formula alias as written; each in byte order, each key once.
std::span<const MaterialKey> MaterialNameKeys();
std::span<const MaterialKey> MaterialFormulaKeys();

// Where the NIST rows come from, one line.
std::string_view MaterialsSource();

}  // namespace ravost::data
