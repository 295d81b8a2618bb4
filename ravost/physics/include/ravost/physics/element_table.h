// The constant element data: chemical symbols and mean excitation energies (I-values).
#pragma once

#include <string_view>

#include "ravost/physics/one_based.h"

namespace ravost::physics {

constexpr int kSymbolCount = 105;  // Z = 1..105; 104 is "El", 105 is "XX"
constexpr int kIValueCount = 100;  // Z = 1..100 in the I-value tables

struct ElementTableData {
  // Two characters each; one-letter symbols carry a trailing blank ("H ", "C ").
  OneBased<std::string_view, kSymbolCount> Symbols;
  // eV, solid state; entries 1..92 hold values, 93..100 are 0 and never consulted.
  OneBased<float, kIValueCount> SolidI;
  // eV, gaseous state; 0 where no value is known.
  OneBased<float, kIValueCount> GasI;
};

extern const ElementTableData ElementTable;

}  // namespace ravost::physics
