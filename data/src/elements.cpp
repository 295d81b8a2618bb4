// Look-ups in the embedded element table.
#include "ravost/data/elements.h"

#include <cctype>

namespace ravost::data {
namespace generated {
extern const ElementInfo kElements[kElementCount];
}

std::span<const ElementInfo> Elements() { return {generated::kElements, kElementCount}; }

const ElementInfo* Element(int z) {
  if (z < 1 || z > kElementCount) return nullptr;
  return &generated::kElements[z - 1];
}

const ElementInfo* ElementBySymbol(std::string_view symbol) {
  for (const ElementInfo& e : Elements())
    if (e.symbol == symbol) return &e;
  return nullptr;
}

const ElementInfo* ElementBySymbolNoCase(std::string_view symbol) {
  for (const ElementInfo& e : Elements()) {
    if (e.symbol.size() != symbol.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < symbol.size(); ++i)
      same = same && std::tolower(static_cast<unsigned char>(symbol[i])) ==
                         std::tolower(static_cast<unsigned char>(e.symbol[i]));
    if (same) return &e;
  }
  return nullptr;
}

std::string_view ElementsSource() {
  return "CIAAW/IUPAC Standard atomic weights of the elements 2021, T. Prohaska et al., "
         "Pure Appl. Chem. 94 (2022) 573 (abridged values for interval elements; mass "
         "number of the longest-lived isotope where there is no standard weight)";
}

}  // namespace ravost::data
