// The embedded evaluated stopping tables, element I-values and material numbers.
//
// Expected values are the numbers of the source files under data/reference/stopping
// (sources in stopping/SOURCES.md: NIST PSTAR and ASTAR, ICRU Report 73 and its 2009
// erratum) and of data/reference/nist-materials.csv and nist-material-ids.csv.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

#include "ravost/data/stopping.h"

namespace ravost::data {
namespace {

TEST(EvaluatedData, EverySetHasItsTablesOnIncreasingGridsOfPositiveValues) {
  struct Expect {
    StoppingSet set;
    std::size_t tables, energies;
  };
  // ICRU 73: 56 materials times 16 ions, less the 46 defective blocks (SOURCES.md); the
  // revised water and air: 2 x 18 ions, less their two sodium blocks.
  for (const Expect& e : {Expect{StoppingSet::Pstar, 12, 132}, Expect{StoppingSet::Astar, 74, 122},
                          Expect{StoppingSet::Icru73, 56 * 16 - 46, 53},
                          Expect{StoppingSet::Icru73Revised, 36 - 2, 53}}) {
    const auto tables = StoppingTables(e.set);
    EXPECT_EQ(tables.size(), e.tables) << StoppingSetName(e.set);
    for (const StoppingTable& t : tables) {
      ASSERT_EQ(t.energies.size(), e.energies);
      ASSERT_EQ(t.electronic.size(), e.energies);
      EXPECT_EQ(t.set, e.set);
      for (std::size_t i = 0; i < t.energies.size(); ++i) {
        if (i > 0) {
          EXPECT_GT(t.energies[i], t.energies[i - 1]);
        }
        EXPECT_TRUE(std::isfinite(t.electronic[i]) && t.electronic[i] > 0)
            << StoppingSetName(e.set) << " material " << t.materialId << " ion " << t.ionZ;
      }
      const bool pstar = e.set == StoppingSet::Pstar;
      EXPECT_EQ(t.nuclear.size(), pstar ? e.energies : 0);
      EXPECT_EQ(t.csdaRange.size(), pstar ? e.energies : 0);
    }
    EXPECT_FALSE(StoppingSource(e.set).empty());
  }
}

TEST(EvaluatedData, SpotValuesOfTheSourceFiles) {
  struct Spot {
    StoppingSet set;
    int material, ion;
    double energy;    // MeV/u
    double expected;  // MeV cm^2/g
  };
  const Spot spots[] = {
      {StoppingSet::Pstar, 276, 1, 10.0, 45.64},     // Water Liquid.txt
      {StoppingSet::Pstar, 13, 1, 0.001, 92.38},     // Aluminum.txt, first row
      {StoppingSet::Astar, 13, 2, 0.25, 1224.54},    // ASTAR.dat, Al, 1 MeV alpha
      {StoppingSet::Astar, 79, 2, 0.25, 388.653},    // ASTAR.dat, Au, 1 MeV alpha
      {StoppingSet::Icru73, 104, 6, 1.0, 6138},      // ICRU73.dat, C in air
      {StoppingSet::Icru73, 79, 18, 100, 1192},      // ICRU73.dat, Ar in gold
      {StoppingSet::Icru73, 18, 10, 10, 3068},       // ICRU73.dat, Ne in argon (kept)
      {StoppingSet::Icru73Revised, 276, 6, 1.0, 6884},  // ICRU73_NEW.dat, C in water
  };
  for (const Spot& s : spots) {
    const StoppingTable* t = FindStoppingTable(s.set, s.material, s.ion);
    ASSERT_NE(t, nullptr) << StoppingSetName(s.set) << " " << s.material << " " << s.ion;
    std::size_t i = 0;
    while (i < t->energies.size() && t->energies[i] != s.energy) ++i;
    ASSERT_LT(i, t->energies.size()) << s.energy;
    EXPECT_DOUBLE_EQ(t->electronic[i], s.expected) << StoppingSetName(s.set) << " " << s.material;
  }
  // Water Liquid.txt at 10 MeV: nuclear 2.603e-2 MeV cm^2/g, CSDA range 0.1230 g/cm^2.
  const StoppingTable* water = FindStoppingTable(StoppingSet::Pstar, 276, 1);
  EXPECT_DOUBLE_EQ(water->nuclear[77], 2.603e-2);
  EXPECT_DOUBLE_EQ(water->csdaRange[77], 0.1230);
  EXPECT_DOUBLE_EQ(water->energies[77], 10.0);
}

TEST(EvaluatedData, TheDefectiveIcru73BlocksAreLeftOutAndNothingElse) {
  // Shifted by one energy step: ions Z = 11..18 in argon, photographic emulsion, water
  // vapour. Copies of another ion's block: S in Ti, F in nylon 6, Li in NaI. Sodium ions
  // off the course from neon to magnesium: in Al, water, air and sixteen more compounds.
  constexpr int kSodiumOff[] = {13,  99,  103, 104, 119, 120, 126, 134, 169, 179,
                                185, 189, 202, 216, 219, 222, 263, 264, 276};
  auto defective = [&](int material, int z) {
    if (material == 18 || material == 215 || material == 277) return z >= 11;
    if (z == 11 && std::ranges::find(kSodiumOff, material) != std::end(kSodiumOff)) return true;
    return (material == 22 && z == 16) || (material == 209 && z == 9) ||
           (material == 252 && z == 3);
  };
  // The defective ones, and neighbours of theirs that are sound (Si, polyethylene, Ne).
  for (const int material : {18, 215, 277, 22, 209, 252, 13, 276, 222, 14, 221, 10}) {
    for (int z = 3; z <= 18; ++z)
      EXPECT_EQ(FindStoppingTable(StoppingSet::Icru73, material, z) == nullptr,
                defective(material, z))
          << material << " " << z;
  }
  for (const int material : {104, 276})
    for (int z = 1; z <= 18; ++z)
      EXPECT_EQ(FindStoppingTable(StoppingSet::Icru73Revised, material, z) == nullptr, z == 11)
          << "revised " << material << " " << z;
  EXPECT_EQ(FindStoppingTable(StoppingSet::Pstar, 276, 2), nullptr);
  EXPECT_EQ(FindStoppingTable(StoppingSet::Astar, 28, 2), nullptr);  // no nickel in ASTAR
}

TEST(EvaluatedData, ElementMeanExcitationEnergiesAndMaterialNumbers) {
  EXPECT_EQ(ElementMeanExcitation(1), 19.2);
  EXPECT_EQ(ElementMeanExcitation(6), 81);
  EXPECT_EQ(ElementMeanExcitation(79), 790);
  EXPECT_EQ(ElementMeanExcitation(98), 966);
  EXPECT_EQ(ElementMeanExcitation(0), 0);
  EXPECT_EQ(ElementMeanExcitation(99), 0);
  const std::pair<std::string_view, int> ids[] = {
      {"G4_WATER", 276},   {"G4_AIR", 104},       {"G4_MYLAR", 222},
      {"G4_POLYETHYLENE", 221}, {"G4_GRAPHITE", 906}, {"G4_Al", 13},
      {"G4_Au", 79},       {"G4_KAPTON", 179},    {"G4_GLUTAMINE", 173},
      {"G4_XYLENE", 278},  {"G4_WATER_VAPOR", 277}, {"G4_1,2-DICHLOROBENZENE", 146},
      {"G4_lAr", 0},       {"G4_KEVLAR", 0},      {"water", 0}};
  for (const auto& [name, id] : ids) EXPECT_EQ(ReferenceMaterialId(name), id) << name;
}

}  // namespace
}  // namespace ravost::data
