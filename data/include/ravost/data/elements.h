// The chemical elements, Z = 1..118: symbols, names and standard atomic weights, embedded
// at build time from data/reference/standard-atomic-weights.csv (CIAAW 2021).
//
//   const ravost::data::ElementInfo* c = ravost::data::ElementBySymbol("C");
//   double weight = c->atomicWeight;  // 12.011 u
#pragma once

#include <span>
#include <string_view>

namespace ravost::data {

struct ElementInfo {
  int z = 0;
  std::string_view symbol;  // "H", "He", ... "Og"
  std::string_view name;    // IUPAC spelling, lower case: "hydrogen", "aluminium"
  // Standard atomic weight in u (for elements with an interval, the abridged value). For
  // elements without a standard weight, the mass number of the longest-lived isotope,
  // and massNumberOnly is true.
  double atomicWeight = 0;
  bool massNumberOnly = false;
};

inline constexpr int kElementCount = 118;

// Every element, in order of Z (index z - 1).
std::span<const ElementInfo> Elements();

// The element of atomic number z; nullptr outside 1..118.
const ElementInfo* Element(int z);

// The element with this symbol, spelt exactly ("He", not "HE" or "he"); nullptr if none.
const ElementInfo* ElementBySymbol(std::string_view symbol);

// The element with this symbol in any case ("he", "HE"); nullptr if none. One- and
// two-letter symbols can collide when case is ignored ("co" is Co, never C and O), so
// formulas use the exact form.
const ElementInfo* ElementBySymbolNoCase(std::string_view symbol);

// Where the numbers come from, one line.
std::string_view ElementsSource();

}  // namespace ravost::data
