// The material table: look-ups by name and alias, its contents, search and suggestions.
#include "ravost/matter/table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ravost/matter/formula.h"
#include "text.h"

namespace ravost::matter {
namespace {

std::string NameOf(const TableMaterial* m) { return m ? std::string(m->name) : "(none)"; }

TEST(Table, LookupsAndAliases) {
  const struct {
    const char* text;
    const char* table;  // the table's name, or "(none)"
  } cases[] = {
      {"water", "G4_WATER"},        {"Water", "G4_WATER"},
      {"G4_WATER", "G4_WATER"},     {"g4_water", "G4_WATER"},
      {"air", "G4_AIR"},            {"mylar", "G4_MYLAR"},
      {"MYLAR", "G4_MYLAR"},        {"kapton", "G4_KAPTON"},
      {"polyethylene", "G4_POLYETHYLENE"},
      {"CH2", "G4_POLYETHYLENE"},   {"CsI", "G4_CESIUM_IODIDE"},
      {"cesium_iodide", "G4_CESIUM_IODIDE"},
      {"P10", "P10"},               {"p10", "P10"},
      {"isobutane", "isobutane"},   {"iso-butane", "isobutane"},
      {"Si", "G4_Si"},              {"silicon", "G4_Si"},
      {"Au", "G4_Au"},              {"gold", "G4_Au"},
      {"aluminium", "G4_Al"},       {"aluminum", "G4_Al"},
      {"Co", "G4_Co"},              {"lAr", "G4_lAr"},
      {"stainless-steel", "G4_STAINLESS-STEEL"},
      {"Stainless_Steel", "G4_STAINLESS-STEEL"},
      {"  mylar ", "G4_MYLAR"},
      // Formula aliases are spelt exactly: "CO" is carbon monoxide, not cobalt; "CSI" is
      // C, S and I.
      {"CO", "(none)"},             {"CSI", "(none)"},
      {"si", "(none)"},             {"mylr", "(none)"},
      {"", "(none)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NameOf(FindMaterial(c.text)), c.table);
  }
}

TEST(Table, StatesDensitiesAndReferenceData) {
  const struct {
    const char* name;
    physics::Phase phase;
    double density;  // g/cm^3
    double meanExcitation;  // eV, the table's
    int referenceId;
  } cases[] = {
      {"water", physics::Phase::Liquid, 1.0, 78, 276},
      {"air", physics::Phase::Gas, 0.00120479, 85.7, 104},
      {"mylar", physics::Phase::Solid, 1.4, 78.7, 222},
      {"Si", physics::Phase::Solid, 2.33, 173, 14},
      {"N", physics::Phase::Gas, 1.16520e-3, 82, 7},
      {"kapton", physics::Phase::Solid, 1.42, 79.6, 179},
      {"graphite", physics::Phase::Solid, 2.21, 81, 906},
      {"isobutane", physics::Phase::Gas, 0.00241628, 0, 0},
      {"P10", physics::Phase::Gas, 0.00156139, 0, 0},
      {"havar", physics::Phase::Solid, 8.3, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TableMaterial* m = FindMaterial(c.name);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->phase, c.phase);
    EXPECT_DOUBLE_EQ(m->density, c.density);
    EXPECT_DOUBLE_EQ(m->meanExcitation, c.meanExcitation);
    EXPECT_EQ(m->referenceId, c.referenceId);
    EXPECT_FALSE(m->source.empty());
  }
  // Our additions follow the 309 NIST rows.
  EXPECT_EQ(Materials().size(), 309u + 4u);
  EXPECT_EQ(Materials()[0].name, "G4_WATER");
  EXPECT_EQ(Materials()[309].name, "isobutane");
}

// Every name of every material finds that material, every formula reads and agrees with
// the composition, and every gas has a molar mass for the gas law.
TEST(Table, EveryEntryIsConsistent) {
  for (const TableMaterial& m : Materials()) {
    SCOPED_TRACE(std::string(m.name));
    EXPECT_EQ(FindMaterial(m.name), &m);
    for (std::string_view a : m.aliases) EXPECT_EQ(FindMaterial(a), &m) << a;
    for (std::string_view f : m.formulaAliases) EXPECT_EQ(FindMaterial(f), &m) << f;
    EXPECT_GT(m.density, 0);
    ASSERT_FALSE(m.components.empty());
    if (m.phase == physics::Phase::Gas) {
      EXPECT_GT(MolarMass(m), 0);
    }
    if (m.formula.empty()) continue;
    const std::vector<FormulaElement> f = ParseFormula(m.formula);
    // Atom fractions (atoms basis) or mass fractions of the formula and of the components.
    const auto share = [&](int z, bool byMass) {
      double part = 0, total = 0;
      for (const FormulaElement& e : f) {
        const double w = e.atoms * (byMass ? e.atomicMass : 1);
        total += w;
        if (e.z == z) part += w;
      }
      return part / total;
    };
    const bool byMass = m.basis == physics::Basis::MassFraction;
    double total = 0;
    for (const physics::Component& c : m.components) total += c.amount;
    ASSERT_EQ(f.size(), m.components.size());
    for (const physics::Component& c : m.components)
      EXPECT_NEAR(share(c.z, byMass), c.amount / total, 1e-9) << "Z " << c.z;
  }
}

// The suggestions stop working out an edit distance once it exceeds what they allow;
// below that bound the distance is exact, above it says so.
TEST(Table, EditDistanceUpToABound) {
  const struct {
    const char* a;
    const char* b;
    std::size_t distance;
  } cases[] = {
      {"mylar", "mylar", 0},        {"mylr", "mylar", 1},   {"mlyar", "mylar", 1},  // a transposition
      {"kitten", "sitting", 3},     {"", "abc", 3},         {"abc", "", 3},
      {"polyethelene", "polyethylene", 1}, {"ca", "abc", 3},  // no edit twice: optimal alignment
      {"isobutane", "butane", 3},   {"xqzwv", "water", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(detail::EditDistance(c.a, c.b), c.distance);
    for (std::size_t most = 0; most <= 6; ++most)
      EXPECT_EQ(detail::EditDistance(c.a, c.b, most), std::min(c.distance, most + 1)) << most;
  }
}

TEST(Table, SearchAndSuggestions) {
  const auto iodides = SearchMaterials("iodide");
  std::vector<std::string> names;
  for (const TableMaterial* m : iodides) names.emplace_back(m->shortName);
  EXPECT_NE(std::find(names.begin(), names.end(), "CsI"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "NaI"), names.end());
  for (const TableMaterial* m : iodides) EXPECT_EQ(m->phase, physics::Phase::Solid);
  EXPECT_EQ(SearchMaterials("").size(), Materials().size());
  EXPECT_TRUE(SearchMaterials("no such thing").empty());

  const struct {
    const char* text;
    const char* first;  // the nearest name, or "" for none
  } cases[] = {
      {"mylr", "mylar"}, {"kaptn", "kapton"}, {"polyethelene", "polyethylene"},
      {"isobutan", "isobutane"}, {"csi", "CsI"}, {"xqzwv", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto s = SuggestMaterials(c.text);
    EXPECT_EQ(s.empty() ? "" : std::string(s.front()), c.first);
  }
  EXPECT_LE(SuggestMaterials("poly", 2).size(), 2u);
}

TEST(Table, ListingTexts) {
  EXPECT_EQ(CompositionText(*FindMaterial("water")), "H2O");
  EXPECT_EQ(CompositionText(*FindMaterial("N")), "N2");
  EXPECT_EQ(CompositionText(*FindMaterial("air")), "C 0.0124%, N 75.5%, O 23.2%, Ar 1.28%");
  EXPECT_EQ(PhaseName(physics::Phase::Gas), "gas");
  EXPECT_EQ(PhaseName(physics::Phase::Liquid), "liquid");
  EXPECT_EQ(PhaseName(physics::Phase::Solid), "solid");
}

}  // namespace
}  // namespace ravost::matter
