// Element data: chemical symbols and mean excitation energies.
#pragma once

#include <string>

namespace ravost::physics {

// The two-character symbol of element z ("H ", "He", ... "El" for 104, "XX" for 105);
// one-letter symbols keep their trailing blank. Any z outside 1..105 gives "XX", the
// table's unknown element.
std::string ElementSymbol(int z);

// Mean excitation energy (eV) of element z in the solid or gaseous state: the table
// value where there is one above 10 eV (solid values for z <= 92, gaseous values for 16
// elements), otherwise 12 z + 7 for z <= 12 and 9.76 z + 58.8 z^-0.19 above. Every z from
// 93 on takes the formula. A z below 1 is taken as 1 (hydrogen), so the result is always
// a positive I-value.
float MeanExcitationEnergy(int z, bool gaseous);

}  // namespace ravost::physics
