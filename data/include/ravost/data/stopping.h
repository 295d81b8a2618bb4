// Evaluated electronic stopping powers, embedded at build time from data/reference/stopping
// (see SOURCES.md there): NIST PSTAR (protons, 12 materials), NIST ASTAR (alphas, 74
// materials), ICRU Report 73 (ions Z = 3..18, 56 materials) and its revised tables for
// water and air. Also the NIST/ICRU material numbers of the NIST material table and the
// NIST mean excitation energies of the elements.
//
//   const ravost::data::StoppingTable* t =
//       ravost::data::FindStoppingTable(ravost::data::StoppingSet::Pstar, 276, 1);
//   // t->energies[i] MeV/u, t->electronic[i] MeV cm^2/g
#pragma once

#include <span>
#include <string_view>

namespace ravost::data {

enum class StoppingSet {
  Pstar,          // NIST PSTAR, protons
  Astar,          // NIST ASTAR, alpha particles
  Icru73,         // ICRU Report 73 (2005), ions Z = 3..18
  Icru73Revised,  // ICRU Report 73 erratum (2009): water (276) and air (104)
};

// One ion in one material.
struct StoppingTable {
  StoppingSet set = StoppingSet::Pstar;
  int materialId = 0;  // NIST/ICRU material number: an element is its Z; water 276, ...
  int ionZ = 0;
  std::span<const double> energies;    // kinetic energy per nucleon, MeV/u, increasing
  std::span<const double> electronic;  // electronic stopping power, MeV cm^2/g
  std::span<const double> nuclear;     // nuclear stopping power, MeV cm^2/g (PSTAR only)
  std::span<const double> csdaRange;   // CSDA range, g/cm^2 (PSTAR only)
};

// Every table of one set, ordered by material number, then ion Z. The ICRU 73 set leaves
// out its argon blocks for ions Z = 11..18, whose values sit one energy step off.
std::span<const StoppingTable> StoppingTables(StoppingSet set);

// The table of `ionZ` in material `materialId` in `set`; nullptr when the set has none.
const StoppingTable* FindStoppingTable(StoppingSet set, int materialId, int ionZ);

// Where the numbers of a set come from, one line; and its short name ("PSTAR", ...).
std::string_view StoppingSource(StoppingSet set);
std::string_view StoppingSetName(StoppingSet set);

// The NIST mean excitation energy of element z (eV) as the NIST material table gives it
// (G4_H .. G4_Cf: z = 1..98); 0 outside that range.
double ElementMeanExcitation(int z);

// The NIST/ICRU material number of a material of the NIST material table, by its name in
// that table ("G4_WATER" gives 276, "G4_Al" 13, "G4_GRAPHITE" 906); 0 when it has none.
int ReferenceMaterialId(std::string_view tableName);

}  // namespace ravost::data
